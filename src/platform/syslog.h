// The host's own log: syslog(3)'s messages, sent to the host's log socket
// (/dev/log) or another datagram socket, without ever making the program
// wait.
//
// A message goes out as glibc's syslog(3) sends it to a local socket:
// "<PRI>Mmm dd hh:mm:ss vortan[PID]: text", PRI being facility * 8 +
// severity, the time the local time of day (the platform's clock). The
// socket is a datagram socket that never blocks: a full or missing socket
// loses the message, never the program's time. While the stop signals are
// held (wait.h: a move in progress) nothing is sent; what is logged
// meanwhile is kept, in order, and sent when the last hold is released, or
// as the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Where the messages go, as VORTAN_SYSLOG says: a facility name ("local3"),
// a socket path ("/run/x.sock"), or both ("local3,/run/x.sock").
struct SyslogSetting {
  bool on = false;                  // the variable is set and not empty
  uint8_t facility = 1;             // user, unless a facility is named
  std::string socket = "/dev/log";  // the host's log socket, unless a path is given
  bool facilityKnown = true;        // false: the name given is no facility (user is used)
};

// The setting `value` (VORTAN_SYSLOG's text) asks for. Facility names are
// syslog's: kern, user, mail, daemon, auth, syslog, lpr, news, uucp, cron,
// authpriv, ftp, local0 .. local7, in any case.
SyslogSetting ParseSyslogSetting(std::string_view value);

// Reads VORTAN_SYSLOG and, when it is set, opens the socket to send to
// (connected at once, or at a later message once the socket is there).
// Nothing is sent unless this ran. Gives the setting.
SyslogSetting StartSyslog();

// True once StartSyslog found VORTAN_SYSLOG set.
bool SyslogOn();

// Severities the program uses.
enum class SyslogSeverity : uint8_t { kError = 3, kNotice = 5, kInfo = 6 };

// Sends `text` (its control characters are the caller's business) as one
// message with the ident "vortan" and this process's id; kept for later
// while the stop signals are held. Does nothing unless StartSyslog found
// the variable set.
void SendSyslog(SyslogSeverity severity, std::string_view text);

}  // namespace platform
