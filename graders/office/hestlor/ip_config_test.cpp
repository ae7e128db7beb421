// The IP configuration read for real, inside a network namespace of this
// test program with a virtual adapter configured by ip (iproute2) to known
// addresses, masks and a default gateway, and a resolver file of the test.
#include "graders/office/hestlor/ip_config.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "graders/office/hestlor/hestlor_testkit.h"

namespace hestlor::test {
namespace {

class IpConfigInNamespace : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace of our own (needs root)";
    // A veth pair: the dummy driver is not in every kernel. The peer has no
    // IPv4 address and is therefore no adapter of the list.
    if (velmora::test::Run({"ip", "link", "add", "hst0", "type", "veth", "peer", "name", "hst1"}) != 0)
      GTEST_SKIP() << "no virtual adapter in this kernel";
    Tool({"ip", "addr", "add", "192.168.10.25/24", "dev", "hst0"});
    Tool({"ip", "addr", "add", "10.1.2.3/8", "dev", "hst0"});
    Tool({"ip", "link", "set", "hst0", "up"});
    Tool({"ip", "link", "set", "hst1", "up"});
    Tool({"ip", "link", "set", "lo", "up"});
    Tool({"ip", "route", "add", "default", "via", "192.168.10.1", "dev", "hst0"});
    resolver_ = (root_.root() / "resolv.conf").string();
    velmora::test::WriteFile(resolver_, "# test\nsearch example.org\nnameserver 202.96.134.133\nnameserver 8.8.8.8\n");
    source_.m_ResolverFile = resolver_;
  }

  std::string resolver_;
  LinuxIpConfigSource source_;
};

TEST_F(IpConfigInNamespace, AdaptersGatewayAndDns) {
  // What ip itself reports of the namespace.
  std::string shown;
  Tool({"ip", "-4", "-o", "addr", "show", "dev", "hst0"}, &shown);
  ASSERT_NE(shown.find("192.168.10.25/24"), std::string::npos) << shown;
  ASSERT_NE(shown.find("10.1.2.3/8"), std::string::npos) << shown;

  std::optional<std::vector<AdapterInfo>> adapters = source_.Adapters();
  ASSERT_TRUE(adapters);
  ASSERT_EQ(adapters->size(), 1u);  // loopback left out
  const AdapterInfo& adapter = adapters->front();
  EXPECT_EQ(adapter.name, "hst0");
  ASSERT_EQ(adapter.addresses.size(), 2u);
  EXPECT_EQ(adapter.addresses[0], std::make_pair(std::string("192.168.10.25"), std::string("255.255.255.0")));
  EXPECT_EQ(adapter.addresses[1], std::make_pair(std::string("10.1.2.3"), std::string("255.0.0.0")));
  EXPECT_EQ(adapter.gateway, "192.168.10.1");
  std::optional<std::vector<std::string>> dns = source_.DnsServers();
  ASSERT_TRUE(dns);
  EXPECT_EQ(*dns, (std::vector<std::string>{"202.96.134.133", "8.8.8.8"}));
}

TEST_F(IpConfigInNamespace, NetSetItems) {
  SetIpConfigSource(&source_);
  struct Case {
    const char* line;
    double r;
  } cases[] = {
      {"NetSet(IP=192.168.10.25, SubNet=255.255.255.0, GateWay=192.168.10.1, DNS=202.96.134.133)", 1},
      {"NetSet(IP=192.168.10.2)", 1},  // contained in 192.168.10.25
      {"NetSet(IP=10.1.2.3, DNS=8.8.8.8)", 1},
      {"NetSet(SubNet=255.0.0.0)", 0},  // only the first address's mask counts
      {"NetSet(IP=192.168.10.26, GateWay=192.168.10.254)", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Grade(std::string("&10 ") + c.line + "\r\n"), c.r) << c.line;
  SetIpConfigSource(nullptr);
}

TEST_F(IpConfigInNamespace, MissingResolverFile) {
  source_.m_ResolverFile = resolver_ + ".missing";
  SetIpConfigSource(&source_);
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("&10 NetSet(IP=192.168.10.25, DNS=8.8.8.8)\r\n", &log), 0.5);
  EXPECT_EQ(log, std::string(CQbxMarkWindows::kHeader) + "网络设置是否正确：\t获取网络失败4\t完成50.00%\r\n");
  SetIpConfigSource(nullptr);
}

}  // namespace
}  // namespace hestlor::test
