#include "server_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "zpd_client.h"

namespace zp::backend {

const char* const kServerHelp = R"(usage: zpserver [options]
       zpserver --check [options]      is the server of these options ready?
       zpserver --backup FILE [options]  copy its SQLite store while it serves
       zpserver --version

The back end of the counter module: the broker "ZEPHYRON" of the client
runtime, with the acceptance service (IVasDesk) and the privilege service,
over one store. Clients reach it with ZP_BROKER_ZEPHYRON=tcp://HOST:PORT.

Options:
  --config FILE         read options from FILE first: one "name = value" line
                        per option below, without the dashes ("listen =
                        0.0.0.0:7070", "relaxed-sync = yes"); '#' starts a
                        comment. Options on the command line win.
  --db ADDRESS          the store: sqlite:FILE (default sqlite:zpserver.db; WAL,
                        one file, nothing else to install) or
                        postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME, shared
                        by several servers; add #schema=NAME to keep the tables
                        in a schema of their own. Schema migrations are applied
                        at start.
  --listen HOST:PORT    where to accept clients (default 127.0.0.1:7070);
                        port 0 picks a free port. The port is taken before the
                        store is opened: a busy port leaves the store alone.
  --port-file FILE      write the port listened on into FILE once listening.
  --log-file FILE       append the log here instead of stderr; SIGHUP reopens
                        it (after the file was rotated).
  --seed-demo           load the demo region (operators, subscribers, number
                        pool) when the store has no operator yet.
  --fixture FILE        load a fixture file (JSON, the loader's format) at
                        start, all of it or nothing.
  --workers N           threads for database work (default 4).
  --read-workers N      threads of their own for requests that only read
                        (lookups, code and catalogue lists), so they never
                        wait behind orders being committed (default 2; 0
                        runs them with the others). The store has a session
                        for each worker of either kind.
  --ordinary-nice N     with read workers, the others run at this much lower
                        CPU priority (0 to 19, default 10): a processor kept
                        busy by orders still answers lookups at once.
  --queue N             requests waiting for a worker before new ones are
                        answered "busy" (default 64), for the readers and
                        for the others each.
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
                        for N seconds (default and least 86400: the counters
                        count on a day), then is pruned.
  --relaxed-sync        SQLite: do not flush every commit to disk; a commit
                        then survives a crash of the server but not a power
                        loss of the machine (faster; for demos and tests).
  --quiet               no log line per request.
  --help                this text.

Commands:
  --check               asks the server at --listen (0.0.0.0 is asked on
                        127.0.0.1) whether its store is open and migrated;
                        exit status 0 when it is, 1 when not.
  --backup FILE         SQLite: writes a consistent copy of the store of --db
                        into FILE (which must not exist) while the server
                        keeps serving. Restore: stop the server, put the copy
                        in place of the store file, start it. PostgreSQL:
                        use pg_dump -Fc and pg_restore (see the README).
  --version             the version of zpserver.

The log (stderr or --log-file) has one line per request, "name=value" pairs:
time, peer, op (the signed-in operator), interface, service, duration_us,
result and so_nbr when an order was submitted. SIGTERM or SIGINT stops the
server in two phases: no new requests are taken, running ones finish and are
answered, then it closes. SIGHUP reopens the log file.
)";

namespace {

struct Flag {
  bool takesValue;
  std::function<bool(ServerOptions&, const std::string&, std::string&)> apply;
};

bool number(const std::string& text, long min, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno || !end || *end || end == text.c_str() || v < min || v > max) return false;
  out = v;
  return true;
}

template <class T>
Flag numeric(T ServerOptions::*field, long min, long max) {
  return {true, [=](ServerOptions& o, const std::string& v, std::string& why) {
            long n = 0;
            if (!number(v, min, max, n)) {
              why = "takes a number from " + std::to_string(min) + " to " + std::to_string(max);
              return false;
            }
            o.*field = static_cast<T>(n);
            return true;
          }};
}

Flag text(std::string ServerOptions::*field) {
  return {true, [=](ServerOptions& o, const std::string& v, std::string&) {
            o.*field = v;
            return true;
          }};
}

Flag flag(bool ServerOptions::*field, bool value) {
  return {false, [=](ServerOptions& o, const std::string&, std::string&) {
            o.*field = value;
            return true;
          }};
}

const std::map<std::string, Flag>& flags() {
  static const std::map<std::string, Flag> all = {
      {"db", text(&ServerOptions::db)},
      {"listen",
       {true,
        [](ServerOptions& o, const std::string& hp, std::string& why) {
          const std::size_t colon = hp.rfind(':');
          long port = 0;
          if (colon == std::string::npos || colon == 0 || !number(hp.substr(colon + 1), 0, 65535, port)) {
            why = "takes HOST:PORT";
            return false;
          }
          o.host = hp.substr(0, colon);
          o.port = static_cast<unsigned>(port);
          return true;
        }}},
      {"port-file", text(&ServerOptions::portFile)},
      {"log-file", text(&ServerOptions::logFile)},
      {"seed-demo", flag(&ServerOptions::seedDemo, true)},
      {"fixture", text(&ServerOptions::fixture)},
      {"workers", numeric(&ServerOptions::workers, 1, 256)},
      {"read-workers", numeric(&ServerOptions::readWorkers, 0, 256)},
      {"ordinary-nice", numeric(&ServerOptions::ordinaryNice, 0, 19)},
      {"queue", numeric(&ServerOptions::queue, 1, 100000)},
      {"max-connections", numeric(&ServerOptions::maxConnections, 1, 100000)},
      {"max-peer-connections", numeric(&ServerOptions::maxPeerConnections, 1, 100000)},
      {"max-held-numbers", numeric(&ServerOptions::maxHeldNumbers, 1, 100000)},
      {"idle-timeout", numeric(&ServerOptions::idleSeconds, 1, 86400)},
      {"request-timeout", numeric(&ServerOptions::requestSeconds, 1, 3600)},
      {"lease-minutes", numeric(&ServerOptions::leaseMinutes, 1, 24 * 60)},
      {"call-key-seconds", numeric(&ServerOptions::callKeySeconds, kCallKeyKeptSeconds, 30L * 24 * 60 * 60)},
      {"relaxed-sync", flag(&ServerOptions::durable, false)},
      {"quiet", flag(&ServerOptions::quiet, true)},
      {"help", flag(&ServerOptions::help, true)},
      {"version", flag(&ServerOptions::version, true)},
      {"check", flag(&ServerOptions::check, true)},
      {"backup", text(&ServerOptions::backupTo)},
  };
  return all;
}

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// A flag in the file says yes or no; a "no" leaves the default alone.
std::optional<bool> yesNo(const std::string& v) {
  std::string l;
  for (char c : v) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (l == "yes" || l == "true" || l == "on" || l == "1") return true;
  if (l == "no" || l == "false" || l == "off" || l == "0") return false;
  return std::nullopt;
}

bool applyFile(const std::string& path, ServerOptions& o, std::string& why) {
  std::ifstream in(path);
  if (!in) {
    why = "cannot read the configuration file " + path;
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::size_t hash = line.find('#');
    line = trim(hash == std::string::npos ? line : line.substr(0, hash));
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const std::string name = trim(line.substr(0, eq));
    const std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
    const std::string where = path + ":" + std::to_string(n) + ": ";
    const auto f = flags().find(name);
    if (f == flags().end() || name == "help" || name == "version" || name == "check" || name == "backup") {
      why = where + "unknown option \"" + name + "\"";
      return false;
    }
    if (!f->second.takesValue) {
      const std::optional<bool> yes = value.empty() ? std::optional<bool>(true) : yesNo(value);
      if (!yes) {
        why = where + name + " takes yes or no";
        return false;
      }
      if (*yes) f->second.apply(o, value, why);
      continue;
    }
    if (value.empty()) {
      why = where + name + " needs a value";
      return false;
    }
    if (!f->second.apply(o, value, why)) {
      why = where + name + " " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<ServerOptions> parseServerOptions(const std::vector<std::string>& args, std::string& why) {
  ServerOptions o;
  // The file first, wherever --config stands, so the command line wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--config") continue;
    if (i + 1 >= args.size()) {
      why = "--config needs a value";
      return std::nullopt;
    }
    if (!applyFile(args[i + 1], o, why)) return std::nullopt;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--config") {
      ++i;
      continue;
    }
    if (a == "-h") {
      o.help = true;
      continue;
    }
    const auto f = a.starts_with("--") ? flags().find(a.substr(2)) : flags().end();
    if (f == flags().end()) {
      why = "unknown option " + a;
      return std::nullopt;
    }
    std::string value;
    if (f->second.takesValue) {
      if (i + 1 >= args.size()) {
        why = a + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (!f->second.apply(o, value, why)) {
      why = a + " " + why;
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace zp::backend
