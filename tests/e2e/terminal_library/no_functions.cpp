// A library by the terminal library's name that has none of its functions:
// it loads, and the first function looked up is missing.
extern "C" int vd_not_the_terminal_library() {
    return 0;
}
