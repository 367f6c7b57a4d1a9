// Keeps a library whose sources are not written yet buildable.
