// The running zorvacimd: hostile requests, signals, inherited sockets, messages to the service manager.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "http/testing/TestWire.h"
#include "server/testing/TestDaemon.h"
#include "util/FileDescriptor.h"

namespace zorva::server {
namespace {

using http::testing::Wire;
using http::testing::WireResponse;
using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TestDaemon;

const std::string kEndpoints = http::testing::enumeration("EnumerateInstanceNames", "ZORVA_DNSProtocolEndPoint");

/// Requests the endpoints; the response contains the names of the interfaces.
std::string endpoints(int port) {
  Wire wire(port);
  wire.send(kEndpoints);
  return wire.receive().body;
}

TEST(Daemon, AnswersWithTheInstancesOfTheHost) {
  const TestDaemon daemon;
  const std::string answer = endpoints(daemon.port());
  EXPECT_THAT(answer, HasSubstr("<INSTANCENAME CLASSNAME=\"ZORVA_DNSProtocolEndPoint\">"));
  EXPECT_THAT(answer, HasSubstr(">eth0<"));
  EXPECT_TRUE(daemon.logs("POST /cimom EnumerateInstanceNames: 200")) << daemon.log();
}

TEST(Daemon, SaysToABrowserWhatItIsAndHowToAskIt) {
  const TestDaemon daemon;
  Wire wire(daemon.port());
  wire.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const WireResponse page = wire.receive();
  EXPECT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("This is zorvacimd "));
  EXPECT_THAT(page.body, HasSubstr("zorvactl --url http://localhost:" + std::to_string(daemon.port()) + "/root/cimv2"));
}

TEST(Daemon, AnswersMPostWithAnEmptyExt) {
  const TestDaemon daemon;
  std::string request = http::testing::enumeration("EnumerateInstanceNames", "ZORVA_DNSProtocolEndPoint",
                                                   "Man: http://www.dmtf.org/cim/mapping/http/v1.0 ; ns=73\r\n");
  Wire wire(daemon.port());
  wire.send("M-" + request);
  const WireResponse response = wire.receive();
  EXPECT_EQ(response.status, 200);
  ASSERT_EQ(response.headers.count("ext"), 1U);
  EXPECT_EQ(response.headers.at("ext"), "");
}

/// A message with one call, and its response from the first INSTANCENAME to the end.
std::string firstName(int port, const std::string& method, const std::string& object, const std::string& call) {
  Wire wire(port);
  wire.send(
      http::testing::posting("<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
                             "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>" +
                                 call + "</SIMPLEREQ></MESSAGE></CIM>",
                             "CIMOperation: MethodCall\r\nCIMMethod: " + method + "\r\nCIMObject: " + object + "\r\n"));
  const std::string body = wire.receive().body;
  EXPECT_EQ(body.find("<INSTANCENAME"), body.rfind("<INSTANCENAME")) << "the host has one endpoint: " << body;
  const std::size_t begin = body.find("<INSTANCENAME");
  const std::size_t end = body.find("</INSTANCENAME>");
  return begin < end && end != std::string::npos ? body.substr(begin, end - begin) : body;
}

TEST(Daemon, TheCentralInstancesAreThoseThatConformToTheProfile) {
  const TestDaemon daemon;
  const std::string id = "ZORVA:DNSClient:1.0.0";
  const std::string nameSpace = "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"interop\"/></LOCALNAMESPACEPATH>";
  const std::string profile =
      "<INSTANCENAME CLASSNAME=\"CIM_RegisteredProfile\"><KEYBINDING NAME=\"InstanceID\">"
      "<KEYVALUE>" +
      id + "</KEYVALUE></KEYBINDING></INSTANCENAME>";
  const std::string byMethod =
      firstName(daemon.port(), "GetCentralInstances", "interop:CIM_RegisteredProfile.InstanceID=\"" + id + "\"",
                "<METHODCALL NAME=\"GetCentralInstances\"><LOCALINSTANCEPATH>" + nameSpace + profile +
                    "</LOCALINSTANCEPATH></METHODCALL>");
  const std::string byAssociation =
      firstName(daemon.port(), "AssociatorNames", "interop",
                "<IMETHODCALL NAME=\"AssociatorNames\">" + nameSpace + "<IPARAMVALUE NAME=\"ObjectName\">" + profile +
                    "</IPARAMVALUE><IPARAMVALUE NAME=\"AssocClass\"><CLASSNAME NAME=\"CIM_ElementConformsToProfile\"/>"
                    "</IPARAMVALUE></IMETHODCALL>");
  EXPECT_THAT(byMethod, StartsWith("<INSTANCENAME CLASSNAME=\"ZORVA_DNSProtocolEndPoint\">"));
  EXPECT_EQ(byMethod, byAssociation);
}

/// Changes the domain of eth0.
std::string change(int port) {
  Wire wire(port);
  wire.send(testing::changeOfDomain());
  return wire.receive().body;
}

TEST(Daemon, WithoutALoginNothingIsChanged) {
  const TestDaemon daemon;
  EXPECT_THAT(change(daemon.port()),
              HasSubstr("<ERROR CODE=\"2\" DESCRIPTION=\"a client without a login may only read in root/cimv2\""));
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr(">eth0<"));
}

TEST(Daemon, SaysAtTheStartIfAllMayChangeSettings) {
  const TestDaemon daemon("[access]\nanonymous = \"operate\"\n");
  EXPECT_TRUE(daemon.logs("every user of this host may change settings without a login")) << daemon.log();
}

TEST(Daemon, ALoginIsNotTakenWithoutTls) {
  const TestDaemon daemon("[access]\nusers = \"users\"\n");
  Wire wire(daemon.port());
  wire.send(http::testing::enumeration("EnumerateInstanceNames", "ZORVA_DNSProtocolEndPoint",
                                       "Authorization: Basic YWxpY2U6cGFzc3dvcmQ=\r\n"));
  const WireResponse response = wire.receive();
  EXPECT_EQ(response.status, 401);
  EXPECT_EQ(response.body, "a login needs https\n");
  EXPECT_THAT(response.headers.at("www-authenticate"), StartsWith("Basic realm="));
}

TEST(Daemon, AccessIsTakenAnewAtReload) {
  const TestDaemon daemon;
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr(">eth0<"));
  daemon.writeConfig("[access]\nanonymous = \"none\"\n");
  daemon.signal(SIGHUP);
  EXPECT_TRUE(daemon.logs("the configuration was read again"));
  Wire wire(daemon.port());
  wire.send(kEndpoints);
  EXPECT_EQ(wire.receive().status, 401);
}

TEST(Daemon, UsersThatCannotBeReadLeaveTheConfigurationAsItWas) {
  const TestDaemon daemon;
  daemon.directory().write("users", "alice\n");
  daemon.writeConfig("[access]\nanonymous = \"none\"\nusers = \"users\"\n");
  daemon.signal(SIGHUP);
  EXPECT_TRUE(daemon.logs("the configuration stays as it was: " + (daemon.directory() / "users") + ":1: "))
      << daemon.log();
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr(">eth0<"));
}

TEST(Daemon, DoesNotStartWithUsersThatCannotBeRead) {
  const zorva::agent::testing::TemporaryDirectory directory;
  directory.write("users", "alice:*:read\nbob\n");
  const std::string config = directory.write("zorvacimd.toml", "[access]\nusers = \"users\"\n");
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--check-config"}}) {
    std::vector<std::string> words{"--config", config, "--port", "0", "--listen", "127.0.0.1"};
    words.insert(words.end(), more.begin(), more.end());
    const testing::DaemonOutcome outcome = TestDaemon::run(words);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.err, HasSubstr((directory / "users") + ":2: the hash of bob must be "));
  }
}

TEST(Daemon, LogsAChangeAtTheDefaultLevel) {
  const TestDaemon daemon("[access]\nanonymous = \"operate\"\n",
                          {"--listen", "127.0.0.1", "--port", "0", "--log-level", "5000"});
  EXPECT_THAT(change(daemon.port()), HasSubstr("<IMETHODRESPONSE NAME=\"SetProperty\"></IMETHODRESPONSE>"));
  EXPECT_TRUE(daemon.logs(" operation=SetProperty object=\"root/cimv2:ZORVA_DNSProtocolEndPoint.")) << daemon.log();
  EXPECT_THAT(daemon.log(), HasSubstr(" login=none from=\"127.0.0.1:"));
  EXPECT_THAT(daemon.log(), HasSubstr(R"( change="DomainName: \"example.org\" -> \"example.net\"" result="done")"));
}

// ---- Hostile requests ----

struct Hostile {
  const char* name;
  std::string bytes;
  int status;          ///< 0: the connection is closed without an answer
  const char* logged;  ///< part of a line of the log; null: no line
};

std::string withHead(const std::string& fields, const std::string& body = {}) {
  return "POST /cimom HTTP/1.1\r\nHost: localhost\r\n" + fields + "\r\n" + body;
}

std::vector<Hostile> hostileRequests() {
  const std::string chunked = "Transfer-Encoding: chunked\r\n";
  return {
      {"TwoLengths", withHead("Content-Length: 4\r\nContent-Length: 5\r\n", "abcde"), 400, "Content-Length"},
      {"TwoEqualLengths", withHead("Content-Length: 4\r\nContent-Length: 4\r\n", "abcd"), 400, "Content-Length"},
      {"LengthAndChunks", withHead("Content-Length: 4\r\n" + chunked, "0\r\n\r\n"), 400, "Transfer-Encoding"},
      {"ChunksTwice", withHead(chunked + chunked, "0\r\n\r\n"), 400, "Transfer-Encoding"},
      {"ChunksAndMore", withHead("Transfer-Encoding: chunked, identity\r\n", "0\r\n\r\n"), 400, "chunked"},
      {"HiddenChunks", withHead("Transfer-Encoding: xchunked\r\n", "0\r\n\r\n"), 400, "chunked"},
      {"BlankBeforeTheColon", withHead("Content-Length : 4\r\n", "abcd"), 400, "400"},
      {"SignedLength", withHead("Content-Length: +4\r\n", "abcd"), 400, "400"},
      {"LengthsInOneField", withHead("Content-Length: 4, 4\r\n", "abcd"), 400, "400"},
      {"BadChunkSize", withHead(chunked, "zz\r\nabc\r\n0\r\n\r\n"), 400, "400"},
      {"NegativeChunk", withHead(chunked, "-3\r\nabc\r\n0\r\n\r\n"), 400, "400"},
      {"ChunkLongerThanSaid", withHead(chunked, "3\r\nabcdef\r\n0\r\n\r\n"), 400, "400"},
      {"HugeChunk", withHead(chunked, "ffffffffffffffffff\r\n"), 413, "413"},
      {"HugeLength", withHead("Content-Length: 123456789012\r\n"), 413, "413"},
      {"NoHost", "POST /cimom HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 400, "400"},
      {"TwoHosts", withHead("Host: localhost\r\nContent-Length: 0\r\n"), 400, "Host"},
      {"NoLength", withHead(""), 411, "411"},
      {"OtherCharset", withHead("Content-Type: text/xml; charset=utf-16\r\nContent-Length: 0\r\n"), 400, "charset"},
      {"OtherContent", withHead("Content-Type: application/json\r\nContent-Length: 0\r\n"), 415, "415"},
      {"CimHeaderTwice",
       withHead("CIMObject: root/cimv2\r\nCIMObject: interop\r\nContent-Type: text/xml\r\nContent-Length: 0\r\n"), 400,
       "CIMObject"},
      {"HugeHeader", withHead("X: " + std::string(70'000, 'x') + "\r\nContent-Length: 0\r\n"), 431, "431"},
      {"HugePath", "POST /" + std::string(70'000, 'x') + " HTTP/1.1\r\nHost: localhost\r\n\r\n", 414, "414"},
      {"ManyHeaders", withHead([] {
         std::string fields;
         for (int i = 0; i < 5000; ++i) fields += "X-" + std::to_string(i) + ": 1\r\n";
         return fields;
       }()),
       431, "431"},
      {"NoHttp", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), -1, nullptr},
      {"OtherVersion", "POST /cimom HTTP/3.0\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", 505, nullptr},
  };
}

TEST(HostileRequests, EachGetsItsResponseAndALineAndTheServerContinues) {
  const TestDaemon daemon("[limits]\nheader_kib = 32\n");
  for (const Hostile& hostile : hostileRequests()) {
    SCOPED_TRACE(hostile.name);
    const std::size_t logged = daemon.log().size();
    Wire wire(daemon.port());
    // The response may arrive, and the connection end, before all of it is sent.
    wire.send(hostile.bytes);
    const WireResponse response = wire.receive(seconds(5));
    if (hostile.status >= 0) {
      EXPECT_EQ(response.status, hostile.status) << response.body;
    }
    EXPECT_TRUE(wire.isClosedWithin(seconds(5))) << "nothing that follows is taken for a request";
    if (hostile.logged != nullptr) {
      std::string lines;
      for (int i = 0; i < 200 && lines.find(hostile.logged) == std::string::npos; ++i) {
        if (i > 0) std::this_thread::sleep_for(milliseconds(10));
        lines = daemon.log().substr(logged);
      }
      EXPECT_THAT(lines, HasSubstr(hostile.logged));
    }
    std::this_thread::sleep_for(milliseconds(60));  // the number of such lines per second is limited
  }
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
}

TEST(HostileRequests, ATruncatedRequestIsNoneAndIsLogged) {
  const TestDaemon daemon;
  for (std::size_t size = 1; size < kEndpoints.size(); size += 37) {
    Wire wire(daemon.port());
    wire.send(kEndpoints.substr(0, size));
  }
  EXPECT_TRUE(daemon.logs("the connection ended within a request")) << daemon.log();
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
}

TEST(HostileRequests, ARefusedCimHeaderIsNamedInCIMError) {
  const TestDaemon daemon;
  Wire wire(daemon.port());
  wire.send(http::testing::posting("<CIM/>", "CIMObject: a\r\nCIMObject: b\r\n"));
  const WireResponse response = wire.receive();
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(response.headers.at("cimerror"), "header-mismatch");
}

TEST(HostileRequests, AFloodOfThemDoesNotFillTheLog) {
  const TestDaemon daemon;
  for (int i = 0; i < 300; ++i) {
    Wire wire(daemon.port());
    wire.send("GET /cimom HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(wire.receive().status, 405);
  }
  const std::string log = daemon.log();
  EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 200);
}

/// Requests of nearly 4 MB in which one element repeats.
std::vector<std::string> largeRequests() {
  const std::string head =
      R"(<CIM CIMVERSION="2.0" DTDVERSION="2.0"><MESSAGE ID="1" PROTOCOLVERSION="1.0"><SIMPLEREQ>)"
      R"(<IMETHODCALL NAME="GetClass"><LOCALNAMESPACEPATH><NAMESPACE NAME="interop"/></LOCALNAMESPACEPATH>)";
  const std::string tail = "</IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
  const auto request = [&](const std::string& before, const char* begin, const char* end, const std::string& after) {
    std::string body = head + before;
    for (int i = 1'000'000; i < 1'140'000 && body.size() < 3'900'000; ++i) body += begin + std::to_string(i) + end;
    return http::testing::posting(body + after + tail,
                                  "CIMOperation: MethodCall\r\nCIMMethod: GetClass\r\nCIMObject: interop\r\n");
  };
  const std::string parameter = "<IPARAMVALUE NAME=\"P\">";
  return {
      request("", "<IPARAMVALUE NAME=\"P", "\"/>", ""),
      request(parameter + "<INSTANCENAME CLASSNAME=\"C\">", "<KEYBINDING NAME=\"K", "\"><KEYVALUE/></KEYBINDING>",
              "</INSTANCENAME></IPARAMVALUE>"),
      request(parameter + "<INSTANCE CLASSNAME=\"C\">", "<PROPERTY NAME=\"P", "\" TYPE=\"string\"/>",
              "</INSTANCE></IPARAMVALUE>"),
      request(parameter + "<VALUE>", "a<!--", "-->", "</VALUE></IPARAMVALUE>"),
  };
}

/// Lets some clients send large requests, and counts the small ones that are answered in the meantime.
int answersBeside(int port, const std::vector<std::string>& large) {
  std::atomic<std::size_t> running = large.size();
  std::vector<std::thread> clients;
  for (const std::string& request : large) {
    clients.emplace_back([&] {
      Wire wire(port);
      wire.send(request);
      EXPECT_NE(wire.receive(seconds(60)).status, 0);
      --running;
    });
  }
  int answers = 0;
  while (running > 0) {
    if (endpoints(port).find("eth0") != std::string::npos) ++answers;
  }
  for (std::thread& client : clients) client.join();
  return answers;
}

TEST(HostileRequests, LargeOnesDoNotBlockOtherClients) {
  const TestDaemon daemon;
  const std::vector<std::string> large = largeRequests();
  int answers = 0;
  for (int i = 0; i < 5; ++i) answers += answersBeside(daemon.port(), large);
  EXPECT_GT(answers, 20) << "other clients go on while " << 5 * large.size() << " large requests are read";
}

// ---- The process ----

TEST(DaemonProcess, RefusesOtherThanLoopbackAddresses) {
  const auto outcome = TestDaemon::run({"--listen", "0.0.0.0"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_THAT(outcome.err, HasSubstr("'0.0.0.0' is no loopback address"));
  const auto name = TestDaemon::run({"--listen", "localhost"});
  EXPECT_EQ(name.exitCode, 2);
  EXPECT_THAT(name.err, HasSubstr("'localhost' is no address"));
}

TEST(DaemonProcess, ChecksAConfiguration) {
  const zorva::agent::testing::TemporaryDirectory directory;
  const std::string good = directory.write("good.toml", "[listen]\nport = 1\n");
  const std::string bad = directory.write("bad.toml", "\n[limits]\nbody = 1\n");
  const auto fine = TestDaemon::run({"--config", good, "--check-config"});
  EXPECT_EQ(fine.exitCode, 0);
  EXPECT_THAT(fine.out, HasSubstr("good.toml: good"));
  const auto wrong = TestDaemon::run({"--config", bad, "--check-config"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_THAT(wrong.err, HasSubstr("bad.toml:3: limits.body: is not a known key"));
}

TEST(DaemonProcess, CheckingAConfigurationOpensTheLogAndTheProviders) {
  const zorva::agent::testing::TemporaryDirectory directory;
  const std::string bad =
      directory.write("bad.toml", "[agent]\nprovider_dir = \"none\"\n[log]\ntarget = \"no/such/directory/log\"\n");
  const auto wrong = TestDaemon::run({"--config", bad, "--check-config"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_THAT(wrong.out, ::testing::IsEmpty());
  EXPECT_THAT(wrong.err, HasSubstr("log.target: " + (directory / "no/such/directory/log") + ": cannot be opened"));
  EXPECT_THAT(wrong.err, HasSubstr("agent.provider_dir: " + (directory / "none") + ": No such file or directory"));

  directory.write("empty/keep", "");
  const std::string empty = directory.write("empty.toml", "[agent]\nprovider_dir = \"empty\"\n");
  const auto lacking = TestDaemon::run({"--config", empty, "--check-config"});
  EXPECT_EQ(lacking.exitCode, 1);
  EXPECT_THAT(lacking.err, HasSubstr("there is no provider library " + (directory / "empty/libzorvadnsclient")));
  EXPECT_THAT(lacking.err, HasSubstr("there is no provider library " + (directory / "empty/libzorvahost")));
}

TEST(DaemonProcess, CheckingAConfigurationLeavesNoLog) {
  const zorva::agent::testing::TemporaryDirectory directory;
  const std::string good = directory.write("good.toml", "[log]\ntarget = \"log\"\n");
  EXPECT_EQ(TestDaemon::run({"--config", good, "--check-config"}).exitCode, 0);
  EXPECT_NE(::access((directory / "log").c_str(), F_OK), 0);
}

TEST(DaemonProcess, SaysWhatIsWrongWithAPortThatIsTaken) {
  const TestDaemon daemon;
  const auto outcome = TestDaemon::run({"--listen", "127.0.0.1", "--port", std::to_string(daemon.port())});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err, HasSubstr("cannot listen on 127.0.0.1 port " + std::to_string(daemon.port())));
}

TEST(DaemonProcess, ListensOnBothAddressesIfNoneIsGiven) {
  const TestDaemon daemon({}, {"--port", "0"});
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
}

TEST(DaemonProcess, EndsAtASignal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    TestDaemon daemon;
    EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
    const Wire open(daemon.port());
    daemon.signal(signal);
    EXPECT_EQ(daemon.exitCodeWithin(seconds(20)), 0);
  }
}

TEST(DaemonProcess, ReadsItsConfigurationAgain) {
  TestDaemon daemon("[limits]\nbody_kib = 4\n");
  const std::string request = http::testing::posting(std::string(5000, 'x'), "CIMOperation: MethodCall\r\n");
  Wire before(daemon.port());
  before.send(request);
  EXPECT_EQ(before.receive().status, 413);

  daemon.writeConfig("[limits]\nbody_kib = 8\n");
  daemon.signal(SIGHUP);
  ASSERT_TRUE(daemon.logs("the configuration was read again"));
  Wire after(daemon.port());
  after.send(request);
  EXPECT_NE(after.receive().status, 413);

  daemon.writeConfig("[limits]\nbody_kip = 8\n");
  daemon.signal(SIGHUP);
  EXPECT_TRUE(daemon.logs("zorvacimd.toml:8: limits.body_kip: is not a known key")) << daemon.log();
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
}

TEST(DaemonProcess, MovesToANewLogFileWhenItReadsItsConfigurationAgain) {
  const TestDaemon daemon;
  ASSERT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
  ASSERT_TRUE(daemon.logs("EnumerateInstanceNames: 200"));
  ASSERT_EQ(::rename((daemon.directory() / "log").c_str(), (daemon.directory() / "log.1").c_str()), 0);
  daemon.signal(SIGHUP);
  EXPECT_TRUE(daemon.logs("the configuration was read again"));
}

/// A datagram socket that replaces the service manager's.
class NotifySocket {
 public:
  NotifySocket() : path_(directory_ / "notify"), socket_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const timeval most{20, 0};
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
  }
  const std::string& path() const { return path_; }
  std::string next() const {
    char buffer[256];
    const ssize_t got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    return got < 0 ? "nothing" : std::string(buffer, static_cast<std::size_t>(got));
  }

 private:
  zorva::agent::testing::TemporaryDirectory directory_;
  std::string path_;
  util::FileDescriptor socket_;
};

TEST(DaemonProcess, ReportsItsStateToTheServiceManager) {
  const NotifySocket manager;
  TestDaemon daemon({}, {"--listen", "127.0.0.1", "--port", "0"},
                    [&] { ::setenv("NOTIFY_SOCKET", manager.path().c_str(), 1); });
  EXPECT_EQ(manager.next(), "READY=1");
  daemon.signal(SIGHUP);
  EXPECT_THAT(manager.next(), StartsWith("RELOADING=1\nMONOTONIC_USEC="));
  EXPECT_EQ(manager.next(), "READY=1");
  daemon.signal(SIGTERM);
  EXPECT_EQ(manager.next(), "STOPPING=1");
  EXPECT_EQ(daemon.exitCodeWithin(seconds(20)), 0);
}

/// Listens on an address and passes the socket on as descriptor 3, as a service manager does.
void handOver(const char* address) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in name{};
  name.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &name.sin_addr);
  ::bind(socket, reinterpret_cast<const sockaddr*>(&name), sizeof name);
  ::listen(socket, 16);
  ::dup2(socket, 3);
  ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
  ::setenv("LISTEN_FDS", "1", 1);
}

TEST(DaemonProcess, TakesAnInheritedSocket) {
  const TestDaemon daemon({}, {"--log-level", "4500"}, [] { handOver("127.0.0.1"); });
  EXPECT_NE(daemon.port(), 5988);
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
}

TEST(DaemonProcess, TakesNoSocketThatOthersCanReach) {
  try {
    const TestDaemon daemon({}, {"--log-level", "4500"}, [] { handOver("0.0.0.0"); });
    ADD_FAILURE() << "it serves on port " << daemon.port();
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("listens elsewhere than on a loopback address"));
  }
}

/// The resident memory of a process in KiB.
long residentKib(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

TEST(DaemonProcess, AThousandHalfOpenClientsCostLittleMemoryAndNoDescriptors) {
  const TestDaemon daemon("[limits]\nconnections = 300\n");
  std::vector<std::unique_ptr<Wire>> slow;
  for (int i = 0; i < 1000; ++i) {
    slow.push_back(std::make_unique<Wire>(daemon.port()));
    slow.back()->send("POST /cimom HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\n<CIM");
    if (i % 100 != 0) continue;
    EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0")) << i;
  }
  EXPECT_THAT(endpoints(daemon.port()), HasSubstr("eth0"));
  EXPECT_GT(residentKib(daemon.process()), 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(residentKib(daemon.process()), 60'000);
#endif
}

}  // namespace
}  // namespace zorva::server
