// What the driver's tests share: every COM port on a scripted line, the
// driver started, and the simulated PC's invariants checked at the end of
// each test (no interrupt delivered while held off, none left in service).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"
#include "serial/serial.h"

// Records the ports a handler was called for.
inline std::string& HandlerCalls() {
  static std::string calls;
  return calls;
}

inline void RecordHandlerCall(uint16_t port) { HandlerCalls().push_back(static_cast<char>('0' + port)); }

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int port = 1; port <= kPortCount; ++port) platform::testing::AttachScriptedLine(port);
    InitSerial();
    HandlerCalls().clear();
  }

  void TearDown() override {
    for (uint16_t port = 1; port <= kPortCount; ++port) {
      if (PortTable[port].IsOpen) ClosePort(port);
    }
    EXPECT_EQ(platform::testing::InterruptsDeliveredWhileHeld(), 0u);
    EXPECT_FALSE(platform::testing::AnyIrqInService());
  }

  // Opens `port` at 8N1 with the given ring sizes and asserts it opened.
  static void Open(uint16_t port, uint16_t ringSize = 4000, int32_t speed = 9600) {
    PortTable[port].RxSize = ringSize;
    PortTable[port].TxSize = ringSize;
    ASSERT_TRUE(OpenPort(port, speed, 8, 1, 'N')) << "PortOpenError " << int{PortOpenError};
  }

  // One platform call with interrupts allowed: the line moves and pending
  // interrupts are delivered.
  static void Settle() { platform::ServicePoint(); }

  // The far end sends `bytes` and the driver takes them in.
  static void Send(uint16_t port, std::string_view bytes) {
    platform::testing::LineSend(port, bytes);
    Settle();
  }

  // Every byte waiting in the receive ring.
  static std::string ReadAll(uint16_t port) {
    std::string bytes;
    uint8_t b = 0;
    while (PortRead(port, b)) bytes.push_back(static_cast<char>(b));
    return bytes;
  }

  static void WriteAll(uint16_t port, std::string_view bytes) {
    for (char c : bytes) ASSERT_TRUE(PortWrite(port, static_cast<uint8_t>(c)));
  }

  static std::string Take(uint16_t port) { return platform::testing::LineTake(port); }

  // `count` bytes of letters, none of them XON or XOFF.
  static std::string Letters(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
    return bytes;
  }
};
