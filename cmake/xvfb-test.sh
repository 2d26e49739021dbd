#!/bin/sh
# Runs a test program on an X server of its own (Xvfb), for tests that hold
# Qt WebEngine views: WebEngine cannot start on Qt's offscreen platform.
# xvfb-run -a picks a free display and retries when another run took it.
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
