/*
 * Drives a CInstanceEndpoint through a real socket in a temporary folder, then tries the request
 * reader, the client's timeout and the message filter on their own. In the fixture's tests a
 * client sends raw bytes to the socket; well-formed requests reach CRecordingHandler, which copies
 * them into m_seen, while malformed requests and refused peers show up as lines in m_lines. Both
 * lists are filled while the endpoint is serving, so a test destroys m_endpoint before it reads
 * them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sys/debug.h"
#include "platform/sys/instance_endpoint.h"
#include "tests/support/ipc_client.h"
#include "tests/support/temp_dir.h"

namespace {

// Answers every request with 1000 + its kind and keeps what it saw.
class CRecordingHandler : public IInstanceRequestHandler {
 public:
  // Keeps a bare pointer to the test's vector, so the vector must outlive the endpoint that owns
  // this handler.
  explicit CRecordingHandler(std::vector<IpcRequest>* seen) : m_seen(seen) {}
  IpcReply Handle(const IpcRequest& request) override {
    m_seen->push_back(request);
    IpcReply reply;
    reply.status = IPC_ANSWERED;
    // The kind is part of the result, so a client can tell an answer to IPC_FIND from one to
    // IPC_SEND.
    reply.result = 1000 + request.kind;
    return reply;
  }

 private:
  std::vector<IpcRequest>* m_seen;
};

class EndpointTest : public ::testing::Test {
 protected:
  // Passing another user id as `allowed`, or a shorter or longer deadline, is how the tests reach
  // the refusing and the timing paths. The debug sink goes in after Start has succeeded, so
  // m_lines holds what is reported while clients connect.
  void StartEndpoint(uid_t allowed, int requestTimeoutMs = CInstanceEndpoint::kRequestTimeoutMs) {
    m_path = m_dir.Path() + "/Morvane.sock";
    m_endpoint.reset(new CInstanceEndpoint(
        std::unique_ptr<IInstanceRequestHandler>(new CRecordingHandler(&m_seen)), allowed,
        requestTimeoutMs));
    ASSERT_TRUE(m_endpoint->Start(m_path));
    PlatformSetDebugSink([this](const std::wstring& line) {
      // The sink may run on the endpoint's thread, hence the lock. The tests read m_lines without
      // it, which holds because they destroy the endpoint first.
      std::lock_guard<std::mutex> hold(m_linesLock);
      m_lines.push_back(line);
    });
  }
  void TearDown() override {
    m_endpoint.reset();  // joins the listener: m_seen and m_lines are settled
    PlatformSetDebugSink(nullptr);
  }

  TempDir m_dir;
  std::string m_path;
  std::vector<IpcRequest> m_seen;
  std::mutex m_linesLock;
  std::vector<std::wstring> m_lines;
  std::unique_ptr<CInstanceEndpoint> m_endpoint;
};

TEST_F(EndpointTest, AnswersWellFormedRequestsFromTheSameUser) {
  StartEndpoint(getuid());
  struct stat st;
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  // Masking with 0777 leaves the permission bits alone; owner read and write and nothing for
  // others is the exact mode wanted.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(IsOwnEndpointPath(m_path));

  IpcReply reply;
  ASSERT_TRUE(SendRaw(m_path, EncodeRequest(FindRequest(L"Morvane")), &reply));
  EXPECT_EQ(reply.result, 1000 + IPC_FIND);
  ASSERT_TRUE(SendRaw(
      m_path, EncodeRequest(SendRequest(0x1234, IPC_TARGET_MAIN_WINDOW, 1138, 5, 'N')), &reply));
  EXPECT_EQ(reply.result, 1000 + IPC_SEND);
  m_endpoint.reset();
  EXPECT_FALSE(IsOwnEndpointPath(m_path));
  EXPECT_NE(stat(m_path.c_str(), &st), 0);  // the socket goes with the endpoint

  ASSERT_EQ(m_seen.size(), 2u);
  EXPECT_EQ(m_seen[0].strClassName, L"Morvane");
  EXPECT_EQ(m_seen[1].window, 0x1234u);
  EXPECT_EQ(m_seen[1].target, IPC_TARGET_MAIN_WINDOW);
  EXPECT_EQ(m_seen[1].message, 1138u);
  EXPECT_EQ(m_seen[1].wParam, 5u);
  EXPECT_EQ(m_seen[1].lParam, 'N');
}

TEST_F(EndpointTest, DropsMalformedAndOversizedRequestsAndKeepsServing) {
  StartEndpoint(getuid());
  std::vector<uint8_t> valid = EncodeRequest(FindRequest(L"Morvane"));
  std::vector<uint8_t> badMagic = valid;
  // Flipping all eight bits guarantees a byte that differs from the right one, whatever that is.
  badMagic[0] ^= 0xFF;
  std::vector<uint8_t> unknownKind = valid;
  unknownKind[4] = 9;
  std::vector<uint8_t> oversized = valid;
  // Byte 9 is the second lowest byte of the length field, so 0x20 there adds 0x20 * 256 = 8192 to
  // the announced size.
  oversized[9] = 0x20;  // announces 8 KiB of class name
  std::vector<uint8_t> cutShort(valid.begin(), valid.end() - 2);
  std::vector<uint8_t> shortSend = EncodeRequest(SendRequest(1, IPC_TARGET_FRAME, 1138, 0, 0));
  shortSend[8] = 31;  // a message request of the wrong length
  // The last byte goes too, so that the announced 31 bytes match what is sent and the fault lies
  // in the length itself, not in a missing byte.
  shortSend.pop_back();
  std::vector<uint8_t> badTarget = EncodeRequest(SendRequest(1, IPC_TARGET_FRAME, 1138, 0, 0));
  // The body starts after a 12-byte header and opens with the 8-byte window, which puts the target
  // at offset 20.
  badTarget[12 + 8] = 7;
  std::vector<uint8_t> garbage(300, 0xA5);

  for (const auto& bytes :
       {badMagic, unknownKind, oversized, cutShort, shortSend, badTarget, garbage}) {
    IpcReply reply;
    EXPECT_FALSE(SendRaw(m_path, bytes, &reply));
  }
  IpcReply reply;
  // After seven bad requests a good one must still be answered. It is the single entry in m_seen,
  // and the seven lines in m_lines pair off with the seven bad inputs.
  ASSERT_TRUE(SendRaw(m_path, valid, &reply));
  m_endpoint.reset();
  EXPECT_EQ(m_seen.size(), 1u);
  EXPECT_EQ(m_lines.size(), 7u);
  for (const std::wstring& line : m_lines)
    EXPECT_EQ(line, L"Instance endpoint: dropped a malformed request");
}

TEST_F(EndpointTest, RefusesPeersOfAnotherUser) {
  // Allowing the next user id makes the test's own connection the foreign one, so no second
  // account is needed.
  StartEndpoint(getuid() + 1);
  IpcReply reply;
  EXPECT_FALSE(SendRaw(m_path, EncodeRequest(FindRequest(L"Morvane")), &reply));
  m_endpoint.reset();
  EXPECT_TRUE(m_seen.empty());
  ASSERT_EQ(m_lines.size(), 1u);
  EXPECT_EQ(m_lines[0], L"Instance endpoint: refused a peer of user " + std::to_wstring(getuid()));
}

TEST_F(EndpointTest, APeerTricklingItsRequestIsCutOffAtTheDeadline) {
  // With a 100 ms deadline and 20 ms between bytes, about five bytes get through before the time
  // is up, fewer than one header. A deadline that started anew with each read would let the whole
  // request pass.
  StartEndpoint(getuid(), 100);
  std::vector<uint8_t> bytes = EncodeRequest(FindRequest(L"Morvane"));
  int fd = ConnectTo(m_path, 5000);
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  for (uint8_t byte : bytes) {  // a byte each 20 ms: every read is quick, the whole is not
    if (!WriteExact(fd, &byte, 1)) break;  // the endpoint has hung up
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  uint8_t answer[kIpcReplySize];
  EXPECT_FALSE(ReadExact(fd, answer, sizeof answer));
  // The client itself waits up to 5 seconds for a read, so ending within 2 seconds shows that the
  // endpoint hung up and not that the client lost patience.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  close(fd);
  m_endpoint.reset();
  EXPECT_TRUE(m_seen.empty());
}

TEST_F(EndpointTest, IdleAndHalfWrittenPeersDelayNobody) {
  // Deadlines far longer than the client waits: a listener that served one connection at a
  // time would leave the real request unanswered behind the first idle peer.
  StartEndpoint(getuid(), 60000);
  std::vector<uint8_t> valid = EncodeRequest(FindRequest(L"Morvane"));
  std::vector<int> idle;
  // Three times as many peers as the endpoint may hold forces it to close old connections. The
  // 60-second deadline is far off, so timeouts cannot be what frees the places.
  for (int i = 0; i < 3 * CInstanceEndpoint::kMaxPeers; ++i) {
    int fd = ConnectTo(m_path, 5000);
    ASSERT_GE(fd, 0);
    if (i % 3 == 0) WriteExact(fd, valid.data(), 5);  // half a header, then silence
    idle.push_back(fd);
  }
  for (int round = 0; round < 3; ++round) {
    IpcReply reply;
    ASSERT_TRUE(SendRaw(m_path, valid, &reply)) << round;
    EXPECT_EQ(reply.result, 1000 + IPC_FIND);
  }
  // The listener holds no more than its bound of connections: the oldest were closed.
  int closed = 0;
  for (int fd : idle) {
    uint8_t byte;
    // Without blocking, recv gives 0 when the other end has closed and -1 when the connection is
    // open but has nothing to read, so idle peers still held are not counted.
    if (recv(fd, &byte, 1, MSG_DONTWAIT) == 0) ++closed;
    close(fd);
  }
  // Of 3 * kMaxPeers connections at most kMaxPeers may stay open, so about 2 * kMaxPeers must have
  // been closed; the check leaves a margin of three.
  EXPECT_GE(closed, 2 * CInstanceEndpoint::kMaxPeers - 3);
  m_endpoint.reset();
  EXPECT_EQ(m_seen.size(), 3u);
}

TEST(IpcProtocolTest, RequestReaderTakesAnySplitAndNothingMore) {
  std::vector<uint8_t> valid = EncodeRequest(SendRequest(7, IPC_TARGET_FRAME, 1138, 1, 2));
  // Sizes 12 and 13 end a piece exactly on the header's end and one byte past it; 1 and 5 split
  // fields in the middle, and the last feeds everything at once.
  for (size_t piece : {size_t{1}, size_t{5}, size_t{12}, size_t{13}, valid.size()}) {
    CIpcRequestReader reader;
    CIpcRequestReader::State state = CIpcRequestReader::kNeedMore;
    for (size_t at = 0; at < valid.size(); at += piece)
      state = reader.Feed(valid.data() + at, std::min(piece, valid.size() - at));
    ASSERT_EQ(state, CIpcRequestReader::kComplete) << piece;
    EXPECT_EQ(reader.Request().window, 7u);
    EXPECT_EQ(reader.Request().message, 1138u);
    uint8_t extra = 0;
    // A finished request takes no further byte: one more turns the reader from kComplete to
    // kMalformed, the same result as a surplus byte in a single feed below.
    EXPECT_EQ(reader.Feed(&extra, 1), CIpcRequestReader::kMalformed);
  }
  std::vector<uint8_t> tooLong = valid;
  tooLong.push_back(0);
  CIpcRequestReader reader;
  EXPECT_EQ(reader.Feed(tooLong.data(), tooLong.size()), CIpcRequestReader::kMalformed);
  CIpcRequestReader half;
  EXPECT_EQ(half.Feed(valid.data(), 20), CIpcRequestReader::kNeedMore);
}

TEST(IpcSocketTest, ASilentPeerTimesOut) {
  TempDir dir;
  std::string path = dir.Path() + "/silent.sock";
  // The kernel queues the connection in the listen backlog, so ConnectTo succeeds although accept
  // is never called.
  int listener = ListenAt(path);  // never accepts, never answers
  ASSERT_GE(listener, 0);
  int fd = ConnectTo(path, 100);
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  uint8_t byte;
  EXPECT_FALSE(ReadExact(fd, &byte, 1));
  auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound sits 10 ms under the 100 ms timeout to allow for timer rounding; it proves
  // that the read really waited instead of failing at once.
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::seconds(3));
  close(fd);
  close(listener);
}

// The filter depends on the pair of target and message: 1138 passes for both targets, 1134 and
// 1149 for the frame alone, 1146 for the main window alone.
TEST(IpcProtocolTest, OnlyTheInstancesOwnMessagesPass) {
  struct Case {
    IpcTarget target;
    uint32_t message;
    bool accepted;
  } cases[] = {
      {IPC_TARGET_FRAME, 1138, true},        {IPC_TARGET_FRAME, 1134, true},
      {IPC_TARGET_FRAME, 1149, true},        {IPC_TARGET_FRAME, 1146, false},
      {IPC_TARGET_FRAME, 0x10, false},       {IPC_TARGET_FRAME, 0x0111, false},
      {IPC_TARGET_MAIN_WINDOW, 1138, true},  {IPC_TARGET_MAIN_WINDOW, 1146, true},
      {IPC_TARGET_MAIN_WINDOW, 1134, false}, {IPC_TARGET_MAIN_WINDOW, 1149, false},
      {IPC_TARGET_MAIN_WINDOW, 0x10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsAcceptedRemoteMessage(c.target, c.message), c.accepted)
        << c.target << " " << c.message;
}

}  // namespace
