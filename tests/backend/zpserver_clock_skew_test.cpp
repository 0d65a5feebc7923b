// Two zpserver processes on one PostgreSQL store whose machines' clocks
// differ by ten minutes: one lags five minutes, the other leads five. Each
// is given its wrong clock the way a machine has one (clock_shift.cpp moves
// every reading of the wall clock in its process), so whatever a server
// took from its own clock would be off. The times the servers store and
// compare for one another - a lease's end, a kept reply's age - go by the
// store's clock, and both servers judge them alike.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MBusiPublic.h"
#include "MSession.h"
#include "MVasDesk.h"
#include "database.h"
#include "password.h"
#include "rows.h"
#include "sample_orders.h"
#include "server_process.h"
#include "test_store.h"
#include "vasdesk_service.h"
#include "zpd_client.h"

using namespace MPublicDef;
using namespace MVasDesk;
using zp::testing::ServerProcess;

namespace {

constexpr long long kSkew = 5 * 60;  // each server's clock is this far off, one behind and one ahead
constexpr long long kLease = 5 * 60;  // --lease-minutes 5
constexpr long long kDay = 24 * 60 * 60;  // how long keys are kept (--call-key-seconds at its least)
constexpr long long kHalfHour = 30 * 60;  // a session's idle time, a password check's life
constexpr const char* kFirstNumber = "57400000";
constexpr long long kServ = 800000;

std::string number(int i) { return std::to_string(std::stoll(kFirstNumber) + i); }

const char* kWorld = R"({
  "operators": [{"op_id": 11, "password": "pw11", "org_id": 110, "region_code": 571, "county_code": 1},
                {"op_id": 12, "password": "pw12", "org_id": 110, "region_code": 571, "county_code": 1}],
  "operator_rights": [{"op_id": 11, "ent_id": 51501}, {"op_id": 11, "ent_id": 51505},
                      {"op_id": 12, "ent_id": 51501}, {"op_id": 12, "ent_id": 51505}],
  "catalogue_items": [{"prod_id": 2901, "busi_type": 5, "prod_name": "GPRS包月"}],
  "book_items": [{"item_id": 100, "name": "GPRS功能费"}],
  "fee_flags": [{"busi_code": 1070, "flag": 1}],
  "fee_rules": [{"busi_code": 1070, "book_item_id": 100, "item_value": 1000}],
  "customers": [{"cust_id": 1}], "accounts": [{"acct_id": 1, "cust_id": 1}],
  "number_ranges": [{"first": "57400000", "count": 10, "region_code": 571}],
  "users": [{"serv_id": 800000, "phone_id": "13957400000", "cust_id": 1, "acct_id": 1, "region_code": 571},
            {"serv_id": 800001, "phone_id": "13957400001", "cust_id": 1, "acct_id": 1, "region_code": 571,
             "password": "246810"}]
})";

class ClockSkew : public ::testing::Test {
 protected:
  // Server 0 (broker ZPSLOW) lags, server 1 (ZPFAST) leads.
  void SetUp() override {
    if (!zp::testing::postgresAvailable()) GTEST_SKIP() << "ZP_TEST_PG is not set";
    url = zp::testing::freshStoreUrl(zp::store::Backend::postgresql);
    const auto file = std::filesystem::temp_directory_path() / zp::testing::uniqueName("zpskew-");
    std::ofstream(file) << kWorld;
    const long long shifts[2] = {-kSkew, kSkew};
    for (int i = 0; i < 2; ++i) {
      servers[i] = std::make_unique<ServerProcess>();
      logs[i] = std::filesystem::temp_directory_path() / zp::testing::uniqueName("zpskew-log-");
      std::vector<std::string> args = {"--db", url, "--log-file", logs[i].string(), "--workers", "2", "--lease-minutes",
                                       std::to_string(kLease / 60), "--call-key-seconds", std::to_string(kDay)};
      if (i == 0) {
        args.push_back("--fixture");
        args.push_back(file.string());
      }
      const bool started = servers[i]->start(
          args, {std::string("LD_PRELOAD=") + CLOCK_SHIFT_PATH, "ZP_TEST_CLOCK_SHIFT=" + std::to_string(shifts[i]),
                 // A sanitized build's runtime would refuse a library loaded before it.
                 "ASAN_OPTIONS=verify_asan_link_order=0"});
      if (!started) break;
      ::setenv(i == 0 ? "ZP_BROKER_ZPSLOW" : "ZP_BROKER_ZPFAST", servers[i]->address().c_str(), 1);
    }
    std::filesystem::remove(file);
    ASSERT_TRUE(servers[0] && servers[1] && servers[1]->port() > 0) << "the servers did not both start";
    db = zp::store::Database::open({url, 1});
    ASSERT_FALSE(HasFailure());
  }
  void TearDown() override {
    zpd_set_thread_session(std::nullopt);
    for (auto& s : servers) {
      if (!s) continue;
      EXPECT_EQ(s->kill(SIGTERM), 0) << "a server did not stop cleanly";
    }
    for (const auto& log : logs) std::filesystem::remove(log);
  }

  // The servers' own clocks are really off: each logs by its own clock, and
  // its first line (that it listens) came moments ago.
  void expectClocksOff() {
    const long long now = storeNow();
    EXPECT_NEAR(loggedTime(0) - now, -kSkew, 10) << "the slow server's own clock";
    EXPECT_NEAR(loggedTime(1) - now, kSkew, 10) << "the fast server's own clock";
  }
  // The time of the server's first log line, by its clock.
  long long loggedTime(int server) {
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(logs[server]);
      std::string line;
      if (std::getline(in, line) && line.rfind("time=", 0) == 0) {
        std::tm tm{};
        if (!strptime(line.c_str() + 5, "%Y-%m-%dT%H:%M:%S", &tm)) break;
        return static_cast<long long>(timegm(&tm));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "server " << server << " logged nothing in " << logs[server];
    return 0;
  }

  // The store's clock, asked directly.
  long long storeNow() { return scalar("SELECT CAST(FLOOR(EXTRACT(EPOCH FROM now())) AS BIGINT)"); }
  long long scalar(const std::string& query, const std::vector<zp::store::Param>& params = {}) {
    long long v = -1;
    db->transact(zp::store::Database::Intent::read, [&](soci::session& sql) {
      zp::store::Row r;
      if (zp::store::firstRow(sql, query, "i", params, r)) v = r.i(0);
    });
    return v;
  }
  void run(const std::string& statement, const std::vector<zp::store::Param>& params) {
    db->transact(zp::store::Database::Intent::write,
                 [&](soci::session& sql) { zp::store::execute(sql, statement, params); });
  }

  // Signs an operator in through a server; the session token.
  std::string signIn(const char* broker, int opId) {
    MSession::ISession s;
    EXPECT_EQ(s.bind_zpBroker(broker), 0);
    MSession::SSignInIn in;
    in.set_OP_ID(opId);
    in.set_PASSWORD("pw" + std::to_string(opId));
    MSession::SSignInOut out;
    CBSErrorMsg err;
    EXPECT_EQ(s.sign_in(in, out, err, nullptr), 0) << broker << ": " << err.text2;
    return out.get_SESSION();
  }

  std::int32_t reserve(const char* broker, const std::string& session, int opId, const std::string& res, short act,
                       CBSErrorMsg& err, const std::string& key = {}) {
    zpd_set_thread_session(session);
    IVasDesk c;
    if (c.bind_zpBroker(broker) != 0) return -1;
    const zpd_call_key_scope scope(key);
    SDoSignResIn in;
    in.set_OP_ID(opId);
    in.set_RES_CODE(1);
    in.set_RES_ID(res);
    in.set_ACT_TYPE(act);
    SDoSignResOut out;
    return c.do_signRes(in, out, err, nullptr);
  }

  std::vector<std::string> offered(const char* broker, const std::string& session, int opId) {
    zpd_set_thread_session(session);
    IVasDesk c;
    std::vector<std::string> ids;
    if (c.bind_zpBroker(broker) != 0) {
      ADD_FAILURE() << "cannot reach " << broker;
      return ids;
    }
    SQueryResListIn in;
    in.set_OP_ID(opId);
    in.set_MAX_NUM(100);
    in.set_START_NO(kFirstNumber);
    in.set_END_NO(number(9));
    SQueryResListOut out;
    CBSErrorMsg err;
    if (c.query_resList(in, out, err, nullptr) != 0) {
      ADD_FAILURE() << "query_resList: " << err.text2;
      return ids;
    }
    for (const SResInfo& r : out.get_RESINFOLIST()) ids.push_back(r.get_RES_ID());
    return ids;
  }

  std::int32_t submit(const char* broker, const std::string& session, const SSoUserServiceIn& in,
                      const std::string& key, SSoUserServiceOut& out, CBSErrorMsg& err) {
    zpd_set_thread_session(session);
    IVasDesk c;
    if (c.bind_zpBroker(broker) != 0) return -1;
    const zpd_call_key_scope scope(key);
    return c.so_userService(in, out, err, nullptr);
  }

  std::string url;
  std::unique_ptr<ServerProcess> servers[2];
  std::filesystem::path logs[2];
  std::unique_ptr<zp::store::Database> db;
};

}  // namespace

// A number reserved through the slow server is held until its lease ends by
// the store's clock: the fast server neither offers it nor gives it to
// another counter before. By its own clock the slow server's lease would
// have ended as it began, and the fast server would have handed the number
// out at once (a number held twice).
TEST_F(ClockSkew, ALeaseTakenOnTheSlowServerHoldsOnTheFastOneUntilItEndsByTheStoresClock) {
  const std::string slow = signIn("ZPSLOW", 11), fast = signIn("ZPFAST", 12);
  ASSERT_FALSE(HasFailure());
  expectClocksOff();
  const std::string res = number(3), other = number(4);
  CBSErrorMsg err;
  const long long before = storeNow();
  ASSERT_EQ(reserve("ZPSLOW", slow, 11, res, 1, err), 0) << err.text2;
  const long long after = storeNow();
  // The lease ends a lease after the reservation by the store's clock, not
  // by the slow server's.
  const long long until = scalar("SELECT lease_until FROM zp_res_number WHERE res_id = :r", {res});
  EXPECT_GE(until, before + kLease);
  EXPECT_LE(until, after + kLease);

  // The fast server, whose clock is past that end already, holds to it.
  auto list = offered("ZPFAST", fast, 12);
  EXPECT_EQ(std::count(list.begin(), list.end(), res), 0) << "the fast server offers a number under lease";
  EXPECT_EQ(std::count(list.begin(), list.end(), other), 1);
  EXPECT_EQ(reserve("ZPFAST", fast, 12, res, 1, err), zp::backend::kRefusedNumber)
      << "the fast server gave a number under lease to another counter";
  EXPECT_NE(err.text2.find("其他营业员"), std::string::npos) << err.text2;
  // Its holder keeps it, through either server.
  EXPECT_EQ(reserve("ZPFAST", slow, 11, res, 1, err), 0) << err.text2;

  // A reservation through the fast server ends by the store's clock too,
  // not five minutes later.
  const long long fastBefore = storeNow();
  ASSERT_EQ(reserve("ZPFAST", fast, 12, other, 1, err), 0) << err.text2;
  EXPECT_GE(scalar("SELECT lease_until FROM zp_res_number WHERE res_id = :r", {other}), fastBefore + kLease);
  EXPECT_LE(scalar("SELECT lease_until FROM zp_res_number WHERE res_id = :r", {other}), storeNow() + kLease);
  list = offered("ZPSLOW", slow, 11);
  EXPECT_EQ(std::count(list.begin(), list.end(), other), 0);

  // Once the lease has ended by the store's clock (moved there, as time
  // passing would), both servers offer the number again and the fast one
  // gives it to the other counter.
  run("UPDATE zp_res_number SET lease_until = :u WHERE res_id = :r", {storeNow() - 1, res});
  list = offered("ZPSLOW", slow, 11);
  EXPECT_EQ(std::count(list.begin(), list.end(), res), 1);
  list = offered("ZPFAST", fast, 12);
  EXPECT_EQ(std::count(list.begin(), list.end(), res), 1);
  EXPECT_EQ(reserve("ZPFAST", fast, 12, res, 1, err), 0) << err.text2;
}

// A reply kept through the slow server answers its key for a day by the
// store's clock: the fast server's pruning does not forget it ten minutes
// early, so the counter asking again gets its order's reply - not the order
// run a second time, which stores it twice or, as here, refuses it ("already
// open") although it was stored. A key older than a day by the store's
// clock is pruned.
TEST_F(ClockSkew, AKeptReplyIsNotPrunedEarlyByTheFastServer) {
  const std::string slow = signIn("ZPSLOW", 11), fast = signIn("ZPFAST", 12);
  ASSERT_FALSE(HasFailure());
  expectClocksOff();
  CBSErrorMsg err;
  SSoUserServiceOut first;
  const std::string key = zp::testing::uniqueName("skew-order-");
  ASSERT_EQ(submit("ZPSLOW", slow, zp::testing::gprsOpen(kServ), key, first, err), 0) << err.text2;
  const long long soNbr = first.get_SORESULTINFO().get_SO_NBR();
  const std::string old = zp::testing::uniqueName("skew-old-");
  ASSERT_EQ(reserve("ZPSLOW", slow, 11, number(5), 1, err, old), 0) << err.text2;

  // A day less the skew passes for the order's key, a day and more for the
  // other (their times moved back in the store, as time passing would).
  run("UPDATE zp_call_key SET created = created - :d WHERE call_key = :k", {kDay - kSkew, key});
  run("UPDATE zp_call_key SET created = created - :d WHERE call_key = :k", {kDay + kSkew, old});

  // The fast server's first keyed call prunes the keys older than a day.
  ASSERT_EQ(reserve("ZPFAST", fast, 12, number(6), 1, err, zp::testing::uniqueName("skew-prune-")), 0) << err.text2;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zp_call_key WHERE call_key = :k", {old}), 0)
      << "a key older than a day by the store's clock was kept";
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zp_call_key WHERE call_key = :k", {key}), 1)
      << "the fast server pruned a key kept less than a day by the store's clock";

  // The counter asks again under its key, through either server: the order
  // it was given, once.
  for (const char* broker : {"ZPFAST", "ZPSLOW"}) {
    SSoUserServiceOut again;
    EXPECT_EQ(submit(broker, slow, zp::testing::gprsOpen(kServ), key, again, err), 0) << broker << ": " << err.text2;
    EXPECT_EQ(again.get_SORESULTINFO().get_SO_NBR(), soNbr) << broker;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zp_order WHERE serv_id = :s", {kServ}), 1) << "the order was done twice";
}

// A session opened and a service password checked through the slow server
// last on the fast server as long as the store's clock says: the session
// is not idle and the check not stale there ten minutes early.
TEST_F(ClockSkew, ASessionAndAPasswordCheckLastOnTheFastServerByTheStoresClock) {
  const std::string slow = signIn("ZPSLOW", 11);
  ASSERT_FALSE(HasFailure());
  expectClocksOff();
  CBSErrorMsg err;
  {
    zpd_set_thread_session(slow);
    MBusiPublic::IBusiPublic busi;
    ASSERT_EQ(busi.bind_zpBroker("ZPSLOW"), 0);
    MBusiPublic::SCheckPasswordIn in;
    in.set_PHONE_ID("13957400001");
    in.set_PASSWORD("246810");
    MBusiPublic::SCheckPasswordOut out;
    ASSERT_EQ(busi.check_userPassword(in, out, err, nullptr), 0) << err.text2;
    ASSERT_EQ(out.get_RESULT(), 0) << err.text2;
  }
  // The check was made a half hour less the skew ago by the store's clock.
  run("UPDATE zp_session_password SET verified_at = verified_at - :d", {kHalfHour - kSkew});
  SSoUserServiceIn order = zp::testing::gprsOpen(kServ + 1);
  SSoInfo so = order.get_SOINFO();
  so.set_VERIFY_MODE(2);  // the password was checked
  order.set_SOINFO(so);
  SSoUserServiceOut out;
  EXPECT_EQ(submit("ZPFAST", slow, order, {}, out, err), 0) << "a fresh password check was taken as stale: " << err.text2;

  // A session opened on the slow server and idle a half hour less the skew
  // by the store's clock is still open on the fast one.
  const std::string idle = signIn("ZPSLOW", 12);
  run("UPDATE zp_session SET last_used = last_used - :d WHERE session_id = :s",
      {kHalfHour - kSkew, zp::store::sha256Hex(idle)});
  EXPECT_EQ(reserve("ZPFAST", idle, 12, number(7), 1, err), 0) << "an open session was taken as idle: " << err.text2;
  // One idle longer than a half hour is ended, on either server.
  const std::string ended = signIn("ZPSLOW", 12);
  run("UPDATE zp_session SET last_used = last_used - :d WHERE session_id = :s",
      {kHalfHour + kSkew, zp::store::sha256Hex(ended)});
  EXPECT_EQ(reserve("ZPSLOW", ended, 12, number(8), 1, err), zp::backend::kSessionEnded) << err.text2;
}
