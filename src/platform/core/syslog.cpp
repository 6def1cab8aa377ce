// The host's log, sent by hand: glibc's syslog() may block on a full log
// socket, and the door must never wait for the host's log.
#include "platform/syslog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/internal.h"
#include "platform/wait.h"

namespace platform {

namespace {

constexpr std::array<std::string_view, 12> kFacilityNames = {
    "kern", "user", "mail", "daemon", "auth", "syslog", "lpr", "news", "uucp", "cron", "authpriv", "ftp"};
constexpr uint8_t kLocal0 = 16;
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Messages kept while the signals are held; a move logs a few lines.
constexpr std::size_t kMostHeld = 64;

SyslogSetting Setting;
int Socket = -1;
std::deque<std::string> Held;  // whole datagrams, stamped when they were logged

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool FacilityOf(std::string_view name, uint8_t& facility) {
  const std::string lower = Lower(name);
  for (std::size_t i = 0; i < kFacilityNames.size(); ++i) {
    if (lower == kFacilityNames[i]) {
      facility = static_cast<uint8_t>(i);
      return true;
    }
  }
  if (lower.size() == 6 && lower.starts_with("local") && lower[5] >= '0' && lower[5] <= '7') {
    facility = static_cast<uint8_t>(kLocal0 + (lower[5] - '0'));
    return true;
  }
  return false;
}

std::string TwoDigits(int value) { return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10); }

// "<PRI>Mmm dd hh:mm:ss vortan[PID]: text", the day padded with a blank.
std::string Datagram(SyslogSeverity severity, std::string_view text) {
  const DosDate date = GetDate();
  const DosTime time = GetTime();
  const int priority = Setting.facility * 8 + static_cast<int>(severity);
  std::string day = std::to_string(date.day);
  if (day.size() < 2) day = " " + day;
  return "<" + std::to_string(priority) + ">" + std::string(kMonths[(date.month - 1) % 12]) + " " + day +
         " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second) +
         " vortan[" + std::to_string(getpid()) + "]: " + std::string(text);
}

void CloseSocket() {
  if (Socket >= 0) close(Socket);
  Socket = -1;
}

// A datagram socket connected to the log socket; -1 when it is not there.
void Connect() {
  CloseSocket();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (Setting.socket.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, Setting.socket.data(), Setting.socket.size());
  Socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Socket < 0) return;
  if (connect(Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) CloseSocket();
}

// Sends one datagram without waiting. A socket gone since it was
// connected (the log daemon restarted) is connected again once.
void SendNow(const std::string& datagram) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (Socket < 0) Connect();
    if (Socket < 0) return;
    if (send(Socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return;
    if (errno != ECONNREFUSED && errno != ENOTCONN && errno != ENOENT) return;  // full: lost
    CloseSocket();
  }
}

}  // namespace

SyslogSetting ParseSyslogSetting(std::string_view value) {
  SyslogSetting setting;
  if (value.empty()) return setting;
  setting.on = true;
  std::string_view facility = value;
  const std::size_t slash = value.find('/');
  if (slash != std::string_view::npos) {
    setting.socket = std::string(value.substr(slash));
    facility = value.substr(0, slash);
    if (!facility.empty() && facility.back() == ',') facility.remove_suffix(1);
  }
  if (!facility.empty()) setting.facilityKnown = FacilityOf(facility, setting.facility);
  return setting;
}

SyslogSetting StartSyslog() {
  CloseSocket();
  Held.clear();
  Setting = ParseSyslogSetting(GetEnv("VORTAN_SYSLOG"));
  if (Setting.on) Connect();
  return Setting;
}

bool SyslogOn() { return Setting.on; }

void SendSyslog(SyslogSeverity severity, std::string_view text) {
  if (!Setting.on) return;
  std::string datagram = Datagram(severity, text);
  if (StopSignalsHeld()) {
    if (Held.size() < kMostHeld) Held.push_back(std::move(datagram));
    return;
  }
  internal::SendHeldSyslog();
  SendNow(datagram);
}

namespace internal {

void SendHeldSyslog() {
  while (!Held.empty()) {
    SendNow(Held.front());
    Held.pop_front();
  }
}

void ResetSyslog() {
  CloseSocket();
  Held.clear();
  Setting = SyslogSetting{};
}

}  // namespace internal

}  // namespace platform
