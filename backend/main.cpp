// zpserver: the suite's back end for the counter module. It is the broker
// the client runtime reaches (tcp://), with the acceptance and privilege
// services over one store.
#include <asio.hpp>
#include <soci/soci.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "MPrivmgnt.h"
#include "MVasDesk.h"
#include "database.h"
#include "demo_data.h"
#include "fixtures.h"
#include "services.h"
#include "tcp_server.h"
#include "vasdesk_service.h"
#include "zpd_server.h"

namespace {

const char* kHelp = R"(usage: zpserver [options]

The back end of the counter module: the broker "ZEPHYRON" of the client
runtime, with the acceptance service (IVasDesk) and the privilege service,
over one store. Clients reach it with ZP_BROKER_ZEPHYRON=tcp://HOST:PORT.

Options:
  --db ADDRESS          the store: sqlite:FILE (default sqlite:zpserver.db; WAL,
                        one file, nothing else to install) or
                        postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME, shared
                        by several servers; add #schema=NAME to keep the tables
                        in a schema of their own. Schema migrations are applied
                        at start.
  --listen HOST:PORT    where to accept clients (default 127.0.0.1:7070);
                        port 0 picks a free port.
  --port-file FILE      write the port listened on into FILE once listening.
  --seed-demo           load the demo region (operators, subscribers, number
                        pool) when the store has no operator yet.
  --fixture FILE        load a fixture file (JSON, the loader's format) at
                        start, all of it or nothing.
  --workers N           threads for database work (default 4); also the
                        number of store sessions.
  --queue N             requests waiting for a worker before new ones are
                        answered "busy" (default 64).
  --max-connections N   connections at once; more are closed (default 256).
  --max-peer-connections N
                        connections at once from one address; more are
                        closed (default 64).
  --max-held-numbers N  numbers one operator may hold reserved (default 5).
  --idle-timeout SEC    close a connection silent this long (default 600).
  --request-timeout SEC a request must arrive completely within this
                        (default 30); a stalled peer is cut off.
  --lease-minutes N     a reserved number returns to the pool after N
                        minutes unless used in an order (default 30).
  --call-key-seconds N  a keyed submission's reply answers its key again
                        for N seconds (default 86400), then is pruned.
  --relaxed-sync        SQLite: do not flush every commit to disk; a commit
                        then survives a crash of the server but not a power
                        loss of the machine (faster; for demos and tests).
  --quiet               no log line per request.
  --help                this text.

One line per request goes to stderr: interface, service code, duration and
result. SIGTERM or SIGINT stops the server in two phases: no new requests are
taken, running ones finish and are answered, then it closes.
)";

struct Options {
  std::string db = "sqlite:zpserver.db";
  std::string host = "127.0.0.1";
  unsigned port = 7070;
  std::string portFile;
  bool seedDemo = false;
  std::string fixture;
  std::size_t workers = 4;
  std::size_t queue = 64;
  std::size_t maxConnections = 256;
  std::size_t maxPeerConnections = 64;
  int maxHeldNumbers = 5;
  long idleSeconds = 600;
  long requestSeconds = 30;
  long leaseMinutes = 30;
  long callKeySeconds = 24 * 60 * 60;
  bool durable = true;
  bool quiet = false;
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "zpserver: %s\n(zpserver --help lists the options)\n", why.c_str());
  std::exit(2);
}

long number(const char* option, const char* text, long min, long max) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || !end || *end || end == text || v < min || v > max)
    usage(std::string(option) + " takes a number from " + std::to_string(min) + " to " + std::to_string(max));
  return v;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      std::exit(0);
    } else if (a == "--db") {
      o.db = value();
    } else if (a == "--listen") {
      const std::string hp = value();
      const std::size_t colon = hp.rfind(':');
      if (colon == std::string::npos || colon == 0) usage("--listen takes HOST:PORT");
      o.host = hp.substr(0, colon);
      o.port = static_cast<unsigned>(number("--listen", hp.c_str() + colon + 1, 0, 65535));
    } else if (a == "--port-file") {
      o.portFile = value();
    } else if (a == "--seed-demo") {
      o.seedDemo = true;
    } else if (a == "--fixture") {
      o.fixture = value();
    } else if (a == "--workers") {
      o.workers = static_cast<std::size_t>(number("--workers", value(), 1, 256));
    } else if (a == "--queue") {
      o.queue = static_cast<std::size_t>(number("--queue", value(), 1, 100000));
    } else if (a == "--max-connections") {
      o.maxConnections = static_cast<std::size_t>(number("--max-connections", value(), 1, 100000));
    } else if (a == "--max-peer-connections") {
      o.maxPeerConnections = static_cast<std::size_t>(number("--max-peer-connections", value(), 1, 100000));
    } else if (a == "--max-held-numbers") {
      o.maxHeldNumbers = static_cast<int>(number("--max-held-numbers", value(), 1, 100000));
    } else if (a == "--idle-timeout") {
      o.idleSeconds = number("--idle-timeout", value(), 1, 86400);
    } else if (a == "--request-timeout") {
      o.requestSeconds = number("--request-timeout", value(), 1, 3600);
    } else if (a == "--call-key-seconds") {
      o.callKeySeconds = number("--call-key-seconds", value(), 60, 30L * 24 * 60 * 60);
    } else if (a == "--lease-minutes") {
      o.leaseMinutes = number("--lease-minutes", value(), 1, 24 * 60);
    } else if (a == "--relaxed-sync") {
      o.durable = false;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      usage("unknown option " + a);
    }
  }
  return o;
}

bool storeHasOperators(zp::store::Database& db) {
  long long n = 0;
  db.transact(zp::store::Database::Intent::read,
              [&](soci::session& sql) { sql << "SELECT COUNT(*) FROM zp_operator", soci::into(n); });
  return n > 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  std::unique_ptr<zp::store::Database> db;
  try {
    db = zp::store::Database::open({o.db, o.workers, std::chrono::milliseconds(5000), o.durable});
    if (o.seedDemo && !storeHasOperators(*db)) {
      for (const char* doc : zp::backend::demoData()) zp::store::loadFixtures(*db, doc);
      std::fprintf(stderr, "zpserver: demo region loaded\n");
    }
    if (!o.fixture.empty()) zp::store::loadFixtureFile(*db, o.fixture);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zpserver: %s\n", e.what());
    return 1;
  }

  zp::backend::VasDeskConfig config;
  config.reservationLease = std::chrono::minutes(o.leaseMinutes);
  config.callKeys.retention = std::chrono::seconds(o.callKeySeconds);
  config.maxHeldNumbers = o.maxHeldNumbers;
  auto dispatcher = std::make_shared<zpd_dispatcher>();
  zp::backend::registerServices(*dispatcher, *db, config);

  zp::transport::Limits limits;
  limits.workerThreads = o.workers;
  limits.queueLength = o.queue;
  limits.maxConnections = o.maxConnections;
  limits.maxConnectionsPerPeer = o.maxPeerConnections;
  limits.idleTimeout = std::chrono::seconds(o.idleSeconds);
  limits.requestTimeout = std::chrono::seconds(o.requestSeconds);
  zp::transport::TcpServer server(dispatcher, limits);
  if (!o.quiet) {
    server.set_log_hook([](const zp::transport::RequestLog& r) {
      std::fprintf(stderr, "%.*s %.*s %lldus %d\n", static_cast<int>(r.interfaceName.size()), r.interfaceName.data(),
                   static_cast<int>(r.serviceCode.size()), r.serviceCode.data(),
                   static_cast<long long>(r.duration.count()), r.result);
    });
  }
  if (const std::error_code ec = server.start(o.host, static_cast<std::uint16_t>(o.port))) {
    std::fprintf(stderr, "zpserver: cannot listen on %s:%u: %s\n", o.host.c_str(), o.port, ec.message().c_str());
    return 1;
  }
  std::fprintf(stderr, "zpserver: listening on %s:%u, store %s\n", o.host.c_str(), server.port(),
               db->backend() == zp::store::Backend::sqlite ? "SQLite" : "PostgreSQL");
  if (!o.portFile.empty()) {
    const std::string tmp = o.portFile + ".tmp";
    std::ofstream(tmp) << server.port() << "\n";
    std::rename(tmp.c_str(), o.portFile.c_str());  // readers never see half a number
  }

  asio::io_context signals;
  asio::signal_set set(signals, SIGINT, SIGTERM);
  set.async_wait([](const std::error_code&, int) {});
  signals.run();
  std::fprintf(stderr, "zpserver: stopping\n");
  server.stop();
  std::fprintf(stderr, "zpserver: stopped\n");
  return 0;
}
