// zorvactl --url https:// and unix: as a process, against real TLS with an authority of the test's own.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/testing/Forwarder.h"
#include "cli/testing/Running.h"
#include "cli/testing/TestServer.h"

namespace zorva::cli {
namespace {

using http::testing::IssuedFiles;
using http::testing::TestAuthority;

enum class Validity { Now, Past };

/// A certificate for one name or address.
IssuedFiles certificateFor(const TestAuthority& authority, const std::string& name, Validity validity = Validity::Now) {
  http::testing::Wanted wanted{.subject = name, .names = {name}};
  if (validity == Validity::Past) wanted.from = -864000;
  if (validity == Validity::Past) wanted.until = -3600;
  static int count = 0;
  return authority.issue("issued" + std::to_string(++count), wanted);
}

std::string fingerprintOf(const IssuedFiles& certificate) {
  return http::testing::fingerprintByOpenssl(certificate.certificate);
}

const Words kNames{"names", "ZORVA_DNSSettingData"};

/// A host whose server is reached over TLS. Its authority is trusted only by --ca.
class RemoteTls : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(server_.url(), "") << "the server did not start"; }

  std::string ca() const { return authority_.file(); }

  IssuedFiles ofAuthority(const std::string& name, Validity validity = Validity::Now) const {
    return certificateFor(authority_, name, validity);
  }
  /// Of an authority that nobody trusts.
  IssuedFiles ofOther(const std::string& name) const { return certificateFor(other_, name); }

  Outcome run(const Forwarder& tls, Words words) const {
    words.insert(words.end(), {"--url", tls.url()});
    words.insert(words.end(), kNames.begin(), kNames.end());
    return host_.run(words);
  }

  void expectTrusted(const IssuedFiles& certificate, const Words& words) const {
    const Forwarder tls(certificate, server_.url());
    const Outcome outcome = run(tls, words);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, host_.run(kNames).out);
  }

  /// Checks that the certificate is shown with the reason, and nothing is sent to the server that has it.
  void expectUntrusted(const IssuedFiles& certificate, const Words& words, const std::string& told) const {
    const Forwarder tls(certificate, server_.url());
    const Outcome outcome = run(tls, words);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_THAT(outcome.err, AllOf(StartsWith("zorvactl: the certificate of " + tls.url() + " is not "),
                                   HasSubstr("nothing was sent"), HasSubstr(told),
                                   HasSubstr("SHA-256: " + fingerprintOf(certificate)), HasSubstr("subject: CN"),
                                   HasSubstr("valid:   from "), HasSubstr("zorvacimd --make-certificate")));
    EXPECT_EQ(tls.received(), "");
  }

  TestHost host_;
  TestServer server_{host_};
  TestAuthority authority_{host_.directory(), "ca"};
  TestAuthority other_{host_.directory(), "other"};
};

TEST_F(RemoteTls, TrustsTheGivenAuthority) { expectTrusted(ofAuthority("127.0.0.1"), {"--ca", ca()}); }

TEST_F(RemoteTls, RefusesAnAuthorityThatTheSystemDoesNotTrust) {
  const IssuedFiles certificate = ofAuthority("127.0.0.1");
  expectUntrusted(certificate, {}, "--fingerprint " + fingerprintOf(certificate));
  expectUntrusted(ofOther("127.0.0.1"), {}, "--ca FILE");
}

TEST_F(RemoteTls, RefusesAnotherAuthorityThanTheGivenOne) {
  expectUntrusted(ofAuthority("127.0.0.1"), {"--ca", other_.file()}, "--fingerprint ");
}

TEST_F(RemoteTls, RefusesACertificateThatHasExpired) {
  expectUntrusted(ofAuthority("127.0.0.1", Validity::Past), {"--ca", ca()}, "expired");
}

TEST_F(RemoteTls, RefusesACertificateForAnotherHost) {
  expectUntrusted(ofAuthority("192.0.2.1"), {"--ca", ca()}, "127.0.0.1");
  expectUntrusted(ofAuthority("host1.example.org"), {"--ca", ca()}, "127.0.0.1");
}

TEST_F(RemoteTls, TrustsTheCertificateWithTheFingerprintWhateverElseItSays) {
  for (const IssuedFiles& certificate : {ofOther("127.0.0.1"), ofAuthority("192.0.2.1", Validity::Past)}) {
    std::string spelled = "SHA256:";
    for (std::size_t i = 0; i < 64; i += 2) spelled += fingerprintOf(certificate).substr(i, 2) + (i < 62 ? ":" : "");
    expectTrusted(certificate, {"--fingerprint", fingerprintOf(certificate)});
    expectTrusted(certificate, {"--fingerprint", spelled});
  }
}

TEST_F(RemoteTls, SendsNothingToACertificateWithAnotherFingerprint) {
  // A trusted authority and the right name do not help.
  expectUntrusted(ofAuthority("127.0.0.1"), {"--fingerprint", fingerprintOf(ofOther("127.0.0.1"))},
                  "is not the one with this fingerprint");
}

TEST_F(RemoteTls, ChecksTheFingerprintOnceForManyRequests) {
  const IssuedFiles certificate = ofOther("127.0.0.1");
  const Forwarder tls(certificate, server_.url());
  const Outcome outcome = host_.run({"show", "--url", tls.url(), "--fingerprint", fingerprintOf(certificate)});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(tls.connections(), 1U);
}

TEST_F(RemoteTls, ChecksTheFingerprintOfEachConnection) {
  // Each request has a connection of its own, because the server closes it.
  const IssuedFiles certificate = ofOther("127.0.0.1");
  const ScriptedServer scripted([](const std::string&) { return ScriptedServer::cimReply("<IRETURNVALUE/>"); });
  const Forwarder tls(certificate, scripted.url());
  const Outcome outcome = host_.run({"show", "--url", tls.url(), "--fingerprint", fingerprintOf(certificate)});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_GT(tls.connections(), 1U);
}

/// libcurl exists with OpenSSL and with GnuTLS; the second is put in the place of the first.
class RemoteTlsOfGnuTls : public RemoteTls {
 protected:
  void SetUp() override {
    RemoteTls::SetUp();
    void* const library = ::dlopen("libcurl-gnutls.so.4", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) GTEST_SKIP() << "there is no libcurl with GnuTLS";
    const link_map* map = nullptr;
    ::dlinfo(library, RTLD_DI_LINKMAP, &map);
    std::filesystem::create_symlink(map->l_name, host_.directory() / "libcurl.so.4");
  }

  Outcome runSo(const Forwarder& tls, Words words) const {
    words.insert(words.end(), {"--url", tls.url()});
    words.insert(words.end(), kNames.begin(), kNames.end());
    return host_.runWith({{"LD_LIBRARY_PATH", host_.directory().path()}}, words);
  }
};

TEST_F(RemoteTlsOfGnuTls, ChecksTheSame) {
  const IssuedFiles certificate = ofAuthority("127.0.0.1");
  const IssuedFiles expired = ofAuthority("127.0.0.1", Validity::Past);
  const IssuedFiles other = ofAuthority("host1.example.org");
  const Forwarder good(certificate, server_.url());
  const Forwarder old(expired, server_.url());
  const Forwarder named(other, server_.url());
  EXPECT_EQ(runSo(good, {"--ca", ca()}).exitCode, 0);
  EXPECT_EQ(runSo(named, {"--fingerprint", fingerprintOf(other)}).exitCode, 0);
  EXPECT_EQ(runSo(old, {"--fingerprint", fingerprintOf(expired)}).exitCode, 0);
  const std::string before = named.received() + old.received();
  for (const auto& [tls, words, shown] : std::vector<std::tuple<const Forwarder*, Words, std::string>>{
           {&old, {"--ca", ca()}, fingerprintOf(expired)},
           {&named, {"--ca", ca()}, fingerprintOf(other)},
           {&old, {}, fingerprintOf(expired)},
           {&named, {"--fingerprint", fingerprintOf(certificate)}, fingerprintOf(other)}}) {
    const Outcome outcome = runSo(*tls, words);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.err, AllOf(HasSubstr("nothing was sent"), HasSubstr("SHA-256: " + shown),
                                   HasSubstr("subject: CN"), HasSubstr("from 20")));
  }
  EXPECT_EQ(named.received() + old.received(), before);
}

TEST_F(RemoteTls, ReportsFilesAndFingerprintsThatAreNone) {
  const Forwarder tls(ofOther("127.0.0.1"), server_.url());
  const std::string text = host_.directory().write("text.pem", "hello\n");
  for (const auto& [words, told] : std::vector<std::pair<Words, std::string>>{
           {{"--ca", "/nowhere/ca.pem"}, "--ca /nowhere/ca.pem: No such file or directory"},
           {{"--ca", text}, "has no certificate in PEM form"},
           {{"--fingerprint", "abc"}, "'abc' is no SHA-256 fingerprint"},
           {{"--fingerprint", std::string(64, 'g')}, "is no SHA-256 fingerprint"}}) {
    const Outcome outcome = run(tls, words);
    EXPECT_EQ(outcome.exitCode, 2) << told;
    EXPECT_THAT(outcome.err, HasSubstr(told));
  }
}

TEST_F(RemoteTls, TakesTrustForHttpsOnly) {
  for (const char* option : {"--ca", "--fingerprint"}) {
    const Outcome outcome = host_.run({"show", "--url", server_.url(), option, std::string(64, 'a')});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_THAT(outcome.err, HasSubstr("is about the certificate of an https server"));
  }
}

// --- logins

/// "user:pass word" as HTTP Basic.
constexpr const char* kLogin = "Authorization: Basic dXNlcjpwYXNzIHdvcmQ=\r\n";

/// A TLS server that takes only the user "user" with the password "pass word".
class RemoteLogin : public testing::Test {
 protected:
  static std::optional<std::string> answer(const std::string& request) {
    if (request.find(kLogin) != std::string::npos) return ScriptedServer::cimReply("<IRETURNVALUE/>");
    return ScriptedServer::reply("this server asks for a login\n", "401 Unauthorized",
                                 "WWW-Authenticate: Basic realm=\"x\"\r\nContent-Type: text/plain\r\n");
  }

  std::string passwordFile(const std::string& text, mode_t mode = 0600) const {
    std::string path = host_.directory().write("password", text);
    ::chmod(path.c_str(), mode);
    return path;
  }

  Words words(const Words& more, const std::string& user = "user") const {
    Words all{"--url", user.empty() ? tls_.url() : tls_.urlOf(user), "--fingerprint", fingerprintOf(certificate_)};
    all.insert(all.end(), more.begin(), more.end());
    all.insert(all.end(), kNames.begin(), kNames.end());
    return all;
  }

  void expectLoggedIn(const Outcome& outcome) const {
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out + outcome.err, "");
    EXPECT_THAT(scripted_.requests(), testing::Contains(HasSubstr(kLogin)));
  }

  /// A run that is wrong usage, and asks no server.
  void expectWrong(const Outcome& outcome, const std::string& told) const {
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_THAT(outcome.err, AllOf(HasSubstr(told), Not(HasSubstr("pass word"))));
    EXPECT_EQ(tls_.connections(), 0U);
  }

  TestHost host_;
  TestAuthority authority_{host_.directory(), "ca"};
  IssuedFiles certificate_ = certificateFor(authority_, "127.0.0.1");
  ScriptedServer scripted_{answer};
  Forwarder tls_{certificate_, scripted_.url()};
};

TEST_F(RemoteLogin, TakesThePasswordOfAFile) {
  for (const char* text : {"pass word", "pass word\n", "pass word\r\nanother line\n"}) {
    expectLoggedIn(host_.run(words({"--password-file", passwordFile(text)})));
  }
  expectLoggedIn(host_.runWith({{"ZORVACTL_PASSWORD_FILE", passwordFile("pass word")}}, words({})));
  expectLoggedIn(host_.run(words({"--user", "user", "--password-file", passwordFile("pass word")}, {})));
}

TEST_F(RemoteLogin, TakesThePasswordOfStandardInput) {
  expectLoggedIn(host_.runWithInput("pass word\n", words({"--password-file", "-"})));
}

TEST_F(RemoteLogin, AsksForThePasswordAtTheTerminalAndDoesNotShowIt) {
  const Outcome outcome = host_.runAtTerminal(words({}), {"password of user@127.0.0.1: "}, {"pass word"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "password of user@127.0.0.1: \r\n");
  EXPECT_THAT(scripted_.requests(), testing::Contains(HasSubstr(kLogin)));
}

TEST_F(RemoteLogin, NeedsAPasswordFromSomewhere) {
  const TestHost& host = host_;
  expectWrong(host.run(words({})), "there is no terminal to ask for the password of user");
  expectWrong(host.run(words({"--password-file", passwordFile("\n")})), "the password is empty");
  expectWrong(host.run(words({"--password-file", passwordFile(std::string(2000, 'x'))})), "longer than 1024 bytes");
  expectWrong(host.run(words({"--password-file", "/nowhere/password"})), "the password file /nowhere/password: ");
}

TEST_F(RemoteLogin, RefusesAPasswordFileThatOthersCanRead) {
  for (const mode_t mode : {0644U, 0640U, 0620U}) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    expectWrong(host_.run(words({"--password-file", passwordFile("pass word", mode)})),
                std::string(" has mode ") + text + ": others than its owner");
  }
}

TEST_F(RemoteLogin, TellsWhoseLoginWasRefused) {
  const Outcome outcome = host_.run(words({"--password-file", passwordFile("wrong")}));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err,
              AllOf(HasSubstr(" refused the login of user: this server asks for a login\n"), Not(HasSubstr("wrong"))));
}

TEST_F(RemoteLogin, TellsThatALoginIsNeeded) {
  const Outcome outcome = host_.run(words({}, {}));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err, AllOf(HasSubstr(" asks for a login: this server asks for a login\n"),
                                 HasSubstr("give the user: --url https://USER@127.0.0.1:")));
}

TEST_F(RemoteLogin, IsNotSentToAnUntrustedServer) {
  const std::string file = passwordFile("pass word");
  const Outcome outcome = host_.run({"show", "--url", tls_.urlOf("user"), "--password-file", file});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(tls_.received(), "");
}

TEST_F(RemoteLogin, NeverGoesIntoAUrlOrOverPlainHttp) {
  expectWrong(host_.run({"show", "--url", tls_.urlOf("user:pass word")}), "a password in a URL is not taken");
  expectWrong(host_.run({"show", "--url", scripted_.url(), "--user", "user"}), "a login needs https");
}

TEST(RemoteDenied, SaysWhoMayChange) {
  const auto deny = [](const std::string& request) {
    return request.find("CIMMethod: ModifyInstance") != std::string::npos
               ? ScriptedServer::cimReply(R"(<ERROR CODE="2" DESCRIPTION="user may only read in root/cimv2"/>)")
               : ScriptedServer::cimReply(
                     "<IRETURNVALUE><INSTANCE CLASSNAME=\"ZORVA_DNSSettingData\"></INSTANCE></IRETURNVALUE>");
  };
  const TestHost host;
  const ScriptedServer scripted(deny);
  Outcome outcome = host.run({"modify", kSetting, "DomainName=x", "--url", scripted.url()});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err, AllOf(HasSubstr("CIM_ERR_ACCESS_DENIED (2): user may only read in root/cimv2\n"),
                                 HasSubstr("log in as a user with the role operate: --url https://USER@HOST")));
  const Forwarder socket(host.directory() / "s", scripted.url());
  outcome = host.run({"modify", kSetting, "DomainName=x", "--url", socket.url()});
  EXPECT_THAT(outcome.err, HasSubstr("root and the members of the group zorva may change settings there"));
}

// --- the socket

TEST_F(RemoteTls, GoesThroughASocket) {
  const Forwarder socket(host_.directory() / "cim.sock", server_.url());
  const Outcome outcome = run(socket, {});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, host_.run(kNames).out);
  EXPECT_THAT(host_.run({"ei", "CIM_Namespace", "--url", socket.url() + "#interop"}).out, HasSubstr("root/cimv2"));
  EXPECT_EQ(host_
                .runWith({{"ZORVACTL_SOCKET", host_.directory() / "cim.sock"}},
                         {"names", "ZORVA_DNSSettingData", "--url", "unix:"})
                .out,
            outcome.out);
}

TEST_F(RemoteTls, ReportsASocketThatNobodyServes) {
  const Outcome outcome = host_.run({"show", "--url", "unix:/nowhere/cim.sock"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err, AllOf(HasSubstr("no answer from unix:/nowhere/cim.sock: "),
                                 HasSubstr("is zorvacimd running? --url unix:/PATH names its socket")));
}

/// What another user than root does, with and without a server.
class Unprivileged : public RemoteTls {
 protected:
  Outcome run(const Words& words, const std::string& socket = {}, mode_t mode = 0755) {
    ::setenv("ZORVACTL_SOCKET", socket.c_str(), 1);
    Outcome outcome = host_.runUnprivileged(words, mode);
    ::unsetenv("ZORVACTL_SOCKET");
    return outcome;
  }
};

TEST_F(Unprivileged, ChangesThroughTheSocketWhereTheServerRuns) {
  host_.directory().write("data/ifcfg-eth0", kWholeFile);
  const Forwarder socket(host_.directory() / "cim.sock", server_.url());
  const Outcome outcome = run({"domain", "eth0", "lab.example.org"}, host_.directory() / "cim.sock");
  if (outcome.exitCode == 127) GTEST_SKIP() << "another user cannot run what was built here";
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "zorvactl: note: this user may not write to " + host_.dataFile("") + "; the server at " +
                             socket.url() + " is asked\n");
  EXPECT_THAT(contentsOf(host_.dataFile("ifcfg-eth0")), HasSubstr("DOMAINNAME=lab.example.org\n"));
  EXPECT_EQ(run({"domain", "eth0", "a.example.org", "--quiet"}, host_.directory() / "cim.sock").err, "");
}

TEST_F(Unprivileged, ReadsWithoutTheServer) {
  const Forwarder socket(host_.directory() / "cim.sock", server_.url());
  for (const Words& words : {kNames, Words{"domain", "eth0", "a.example.org", "--dry-run"}}) {
    const Outcome outcome = run(words, host_.directory() / "cim.sock");
    if (outcome.exitCode == 127) GTEST_SKIP() << "another user cannot run what was built here";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT(outcome.err, Not(HasSubstr("is asked")));
  }
  EXPECT_EQ(socket.connections(), 0U);
}

TEST_F(Unprivileged, SaysWhoMayChangeWhereNoServerRuns) {
  host_.directory().write("data/ifcfg-eth0", kWholeFile);
  const Outcome outcome = run({"domain", "eth0", "lab.example.org"}, "/nowhere/cim.sock");
  if (outcome.exitCode == 127) GTEST_SKIP() << "another user cannot run what was built here";
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err,
              AllOf(HasSubstr("nothing was changed: "), HasSubstr("run it as root; or, where zorvacimd "
                                                                  "runs, as a member of the group zorva")));
}

TEST_F(Unprivileged, AsksTheServerForSettingsThatItMayNotRead) {
  host_.directory().write("data/ifcfg-eth0", kWholeFile);
  const Forwarder socket(host_.directory() / "cim.sock", server_.url());
  const Words words{"get", kSetting, "--property", "DomainName"};
  Outcome outcome = run(words, host_.directory() / "cim.sock", 0700);
  if (outcome.exitCode == 127) GTEST_SKIP() << "another user cannot run what was built here";
  EXPECT_THAT(outcome.out, HasSubstr("DomainName  example.org"));
  EXPECT_THAT(outcome.err, AllOf(HasSubstr("note: this user may not read "), HasSubstr(" is asked\n")));
  outcome = run(words, "/nowhere/cim.sock", 0700);
  EXPECT_THAT(outcome.err, HasSubstr("the settings that are stored there are not shown\n"));
}

// --- the server of this project

/// zorvacimd with TLS, a socket, and the users alice, who operates, and bob, who reads.
class RemoteServer : public testing::Test {
 protected:
  RemoteServer() {
    host_.directory().write("data/ifcfg-eth0", kWholeFile);
    for (const auto& [name, role] : {std::pair{"alice", "operate"}, std::pair{"bob", "read"}}) {
      const Outcome added = host_.runWithInput(
          "pass word\n", {"user", "add", name, "--role", role, "--file", host_.directory() / "users"});
      EXPECT_EQ(added.exitCode, 0) << added.err;
    }
    const IssuedFiles certificate = certificateFor(authority_, "127.0.0.1");
    server_ = std::make_unique<TestServer>(host_, "[listen]\nsocket = \"" + socket() + "\"\n[tls]\nport = 0\n" +
                                                      "certificate = \"" + certificate.certificate + "\"\nkey = \"" +
                                                      certificate.key + "\"\n[access]\nanonymous = \"none\"\n" +
                                                      "users = \"" + (host_.directory() / "users") + "\"\n");
    password_ = host_.directory().write("password", "pass word\n");
    ::chmod(password_.c_str(), 0600);
  }

  void SetUp() override { ASSERT_NE(server_->tlsUrl(), "") << "the server did not start"; }

  std::string socket() const { return host_.directory() / "cim.sock"; }

  Outcome runAs(const std::string& user, Words words) const {
    const Words more{"--url", server_->tlsUrlOf(user), "--ca", authority_.file(), "--password-file", password_};
    words.insert(words.end(), more.begin(), more.end());
    return host_.run(words);
  }

  TestHost host_;
  TestAuthority authority_{host_.directory(), "ca"};
  std::unique_ptr<TestServer> server_;
  std::string password_;
};

TEST_F(RemoteServer, LetsAnOperatorChangeAndAReaderRead) {
  EXPECT_EQ(runAs("bob", kNames).out, host_.run(kNames).out);
  Outcome outcome = runAs("bob", {"domain", "eth0", "lab.example.org"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err, AllOf(HasSubstr("CIM_ERR_ACCESS_DENIED (2): "),
                                 HasSubstr("'zorvactl user role', run on that host, gives the user the role operate")));
  outcome = runAs("alice", {"domain", "eth0", "lab.example.org"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_THAT(contentsOf(host_.dataFile("ifcfg-eth0")), HasSubstr("DOMAINNAME=lab.example.org\n"));
}

TEST_F(RemoteServer, RefusesOtherLogins) {
  EXPECT_THAT(runAs("nobody", kNames).err, HasSubstr(" refused the login of nobody"));
  host_.directory().write("password", "wrong\n");
  const Outcome outcome = runAs("alice", kNames);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err, HasSubstr(" refused the login of alice"));
  EXPECT_THAT(host_.run({"names", kGeneral, "--url", server_->tlsUrl(), "--ca", authority_.file()}).err,
              HasSubstr(" asks for a login"));
}

TEST_F(RemoteServer, KnowsLocalUsersAtItsSocket) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may change settings there";
  const std::string url = "unix:" + socket();
  const Outcome changed = host_.run({"domain", "eth0", "lab.example.org", "--url", url});
  EXPECT_EQ(changed.exitCode, 0) << changed.err;
  const Outcome denied = host_.runUnprivileged({"domain", "eth0", "other.example.org", "--url", url});
  if (denied.exitCode == 127) GTEST_SKIP() << "another user cannot run what was built here";
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_THAT(denied.err, AllOf(HasSubstr("CIM_ERR_ACCESS_DENIED (2): "),
                                HasSubstr("root and the members of the group zorva may change settings there")));
  EXPECT_EQ(host_.runUnprivileged({"names", kGeneral, "--url", url}).exitCode, 0);
}

TEST_F(RemoteServer, SaysThatThePortIsOneForHttps) {
  const Outcome outcome = host_.run({"names", kGeneral, "--url", "http://" + server_->tlsUrl().substr(8)});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.err, HasSubstr("https"));
}

}  // namespace
}  // namespace zorva::cli
