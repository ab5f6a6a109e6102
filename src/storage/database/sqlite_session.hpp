#pragma once
// SQLite with its session extension declared: the system library is built with it, but its header
// declares the session calls only when asked to. Storage code that records or replays changes includes
// this header instead of <sqlite3.h>.

#ifndef SQLITE_ENABLE_SESSION
#define SQLITE_ENABLE_SESSION
#endif
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK
#endif
#include <sqlite3.h>
