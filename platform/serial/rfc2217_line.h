// The serial line of a network serial port (ser2net and the like): a TCP
// client of the Telnet Com Port Control Option (RFC 2217). Rate, DTR and
// purges go to the server as COM-PORT commands, carrier comes from its
// modem-state notifications, data crosses in Telnet binary mode. Output
// counts as sent once it has left the server's serial port: where the
// server reports its line state, when it says the shift register is empty;
// and in any case not before the bytes could have crossed the line at the
// rate the server says it runs at, counted from when our kernel put them
// on the network (not from the server's acknowledgement, which it may hold
// back). A server that stops answering is a lost line: when the line has
// been quiet a while, the server is asked its rate, which it must answer,
// and no answer within the stall limit gives the line up.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial/received_bytes.h"
#include "platform/serial/serial_line.h"
#include "platform/serial/transmit_timing.h"

struct telnet_t;
union telnet_event_t;

namespace platform {

class Rfc2217Line : public SerialLine {
 public:
  // answerLimit bounds the connect and each wait for the server.
  Rfc2217Line(std::string host, std::string port,
              std::chrono::milliseconds answerLimit = std::chrono::seconds(3));
  ~Rfc2217Line() override;
  Rfc2217Line(const Rfc2217Line&) = delete;
  Rfc2217Line& operator=(const Rfc2217Line&) = delete;

  // Connects, waits for the server to accept the COM-PORT option, then for
  // its first modem-state notification. A server that refuses the option
  // is noticed at the time limit: libtelnet reports no event for a refused
  // request. One that tells no modem state still gives an open line, on
  // which carrier reads as absent until a notification comes.
  Outcome open() override;
  void close() override;
  void setRate(std::uint32_t bitsPerSecond) override;
  // Once the server has said it, and again once it has answered a change.
  std::uint32_t knownRate() override { return rateTold_ ? timing_.rate() : 0; }
  void setDtr(bool raised) override;
  bool carrier() override;
  // From the modem-state notifications: the ring indicator on, or its
  // trailing edge, since the last ask.
  bool ringIndicated() override;
  bool offer(std::uint8_t byte) override;
  void flush() override { flushWire(); }
  bool transmitterEmpty() override;
  // Once the transmitter is empty: the server has answered a question
  // asked after the last byte (so it has read them all), and the bytes
  // have had their time on the line plus that round trip; where the
  // server reports no line state, plus the time a relay behind its port
  // may hold them (a Nagle delay).
  bool settled() override;
  std::size_t backlog() override;
  void setStallLimit(std::chrono::seconds limit) override { stallLimit_ = limit; }
  std::optional<std::uint8_t> peek() override;
  std::optional<std::uint8_t> receive() override;
  void purgeInput() override;
  void giveUp(const std::string& why) override;
  // Asked of an open line: once open, a line without its connection has
  // lost it or was given up.
  bool gone() const override { return !connected(); }
  // Idling wakes on the socket: bytes and notifications from the server,
  // room for what waits to be sent; at the time the bytes in flight have
  // left the server's port; and when the server is due a question or its
  // answer is overdue.
  void prepareWait(WaitSet& set) override;
  void afterWait(const WaitSet& set) override;
  Outcome health() const override { return lineHealth(problem_); }

 private:
  enum class Acceptance { pending, accepted, refused };
  struct TelnetFree {
    void operator()(telnet_t* telnet) const;
  };
  // A rate question the server has not answered yet: answered once as
  // many rate answers came as questions and requests were sent.
  struct Question {
    std::uint64_t serial;
    std::chrono::steady_clock::time_point askedAt;
    bool afterData;  // asked to learn that the bytes before it were read
  };

  static constexpr std::string_view kNoModemState =
      "the server sent no modem state; carrier reads as absent until it does";

  // Sets up the Telnet layer and asks for binary, no go-ahead and the
  // COM-PORT option; false when it could not be set up.
  bool startTelnet();
  static void onTelnetEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void handleEvent(const telnet_event_t& event);
  void handleComPort(const std::uint8_t* message, std::size_t size);
  // Connects and takes up the COM-PORT option; false when it cannot
  // (problem_ says why).
  bool connectLine();
  bool connectSocket();
  bool awaitAcceptance();
  void awaitModemState();
  // Reads what has arrived and sends what the socket takes, never waiting.
  void pump();
  // When a drain that found the bytes handed over should look again.
  std::chrono::steady_clock::time_point lookAgainAt(
      std::chrono::steady_clock::time_point now) const;
  void readSocket();
  void flushWire();
  void sendComPort(std::uint8_t command, std::initializer_list<std::uint8_t> value);
  void sendRate(std::uint32_t bitsPerSecond);
  void noteLineState(std::uint8_t state);
  void noteRateAnswer();
  // Asks the server its rate, which it must answer.
  void ask(std::chrono::steady_clock::time_point now, bool afterData);
  // Asks a quiet server whether it still runs, and gives the line up when
  // an answer is overdue.
  void watchServer(std::chrono::steady_clock::time_point now);
  // When the server is next due a question, or its answer is overdue.
  std::optional<std::chrono::steady_clock::time_point> nextWatch();
  std::chrono::steady_clock::duration quietBeforeAsking() const;
  std::chrono::steady_clock::time_point askAt() const;
  std::chrono::steady_clock::time_point answerDue() const;
  // Whether the bytes sent have left the server's port, once our socket
  // has handed them all to the server.
  bool serverPortDrained(std::chrono::steady_clock::time_point now) const;
  // The bytes our side has not put on the network yet: the Telnet queue
  // and what the socket has not sent (sent but unacknowledged bytes are
  // on their way).
  std::size_t unsent() const;
  bool connected() const { return socket_ >= 0 && telnet_; }
  // The connection is gone for good (errorNumber 0: the server closed it):
  // no carrier, sends are swallowed.
  void lose(int errorNumber);
  // Closes the connection, telling the sysop why.
  void drop(const std::string& why);
  // rfc2217://HOST:PORT, for the sysop.
  std::string name() const;

  std::string host_;
  std::string port_;
  std::chrono::milliseconds answerLimit_;
  int socket_ = -1;
  std::unique_ptr<telnet_t, TelnetFree> telnet_;
  Acceptance comPort_ = Acceptance::pending;
  bool carrier_ = false;
  bool ringSeen_ = false;
  bool modemStateKnown_ = false;
  TransmitTiming timing_;
  // The server has said the rate its port runs at, in answer to the last
  // rate request.
  bool rateTold_ = false;
  std::uint64_t ratesAsked_ = 0;     // rate requests and questions sent
  std::uint64_t ratesAnswered_ = 0;  // of them, answered
  bool answersQuestions_ = false;    // the server has answered a question
  std::chrono::seconds stallLimit_{0};
  std::chrono::steady_clock::time_point lastHeard_{};  // when the server last sent anything
  std::optional<Question> question_;
  bool drained_ = true;          // nothing sent since the port was last found empty
  bool settled_ = true;          // nor since it was last found settled
  bool askedAfterData_ = false;  // a question followed the last byte sent
  // The round trip of that question, once answered.
  std::optional<std::chrono::steady_clock::duration> settleRoundTrip_;
  std::optional<std::chrono::steady_clock::time_point> settleAt_;  // when to look again
  bool lineStateReported_ = false;  // the server has told its shift register empty
  // What the server told of its shift register since the last byte sent.
  ShiftRegister shiftRegister_ = ShiftRegister::untold;
  // When a drain that found output waiting should look again.
  std::optional<std::chrono::steady_clock::time_point> lookAgainAt_;
  std::string problem_;
  // Telnet-encoded bytes the socket has not taken yet.
  std::string wire_;
  ReceivedBytes received_;
};

}  // namespace platform
