#pragma once

class DiagnosticLog;

// Where libav's own messages go. By default libav writes them to standard
// error, where nobody sees them; the recorder keeps those of warning level
// and above in its diagnostic log, one line each, beginning "libav: ". The
// chatter below that level (encoder statistics, progress) is dropped.
namespace LibavLog {

// Process-wide; `log` must outlive every later libav call. A later call
// replaces the target.
void install(DiagnosticLog &log);

} // namespace LibavLog
