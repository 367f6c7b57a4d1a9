// WAIT_FOR(session, text): waits until a terminal session shows the text; on a
// timeout the test stops with what was awaited and the screen in the message.
// `session` is anything with wait_for_text() and capture(), as e2e::TmuxSession.
#pragma once

#include <gtest/gtest.h>

#define WAIT_FOR(session, text)                                                     \
    ASSERT_TRUE((session).wait_for_text(text)) << "waiting for: " << (text) << "\n" \
                                               << (session).capture()
