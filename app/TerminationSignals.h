// A session that ends, or a kill, closes the clock as its menu's "終了" does,
// so the settings of this session reach the INI file instead of being lost.
#pragma once

class QWidget;

// Turns SIGTERM, SIGINT and SIGHUP into a close of `window`, delivered by the
// event loop (nothing else is safe inside a signal handler).
void CloseOnTerminationSignals(QWidget& window);
