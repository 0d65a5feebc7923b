// What a keyed call (call_keys.h) keeps under its key, and the transaction
// it runs in: shared by every service whose writes a counter may ask for
// again after a lost reply.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "cbserrormsg.h"
#include "database.h"
#include "zpb_hex.h"
#include "zpb_stream.h"

namespace zp::backend {

// A kept reply is the call's result, reply record and error record in the
// wire encoding, as hex.
inline constexpr zpb_name kKeptReplyFrame{"zpserver.KeptReply"};

// A refusal is kept as well as a success: once a key has been answered, the
// answer is final, so a counter told "not done" cannot see the same call
// done afterwards by a copy of it still on its way.
template <class R>
std::string keptReplyText(std::int32_t result, const R& r, const CBSErrorMsg& err) {
  zpb_stream s;
  s.open();
  s.begin_stream(kKeptReplyFrame);
  s << result;
  zpb_write(s, r);
  s << err;
  s.end_stream();
  return zpb_to_hex(s.bytes());
}

// False when the text is not such a reply.
template <class R>
bool readKeptReplyText(const std::string& text, std::int32_t& result, R& r, CBSErrorMsg& err) {
  std::string bytes;
  if (!zpb_from_hex(text, bytes)) return false;
  zpb_stream s;
  if (!s.open_for_reading(std::move(bytes)) || !s.begin_stream(kKeptReplyFrame)) return false;
  s >> result;
  zpb_read(s, r);
  s >> err;
  return !s.failed() && s.end_stream();
}

// One write transaction. A keyed call's work is done at once (a key seen
// before is rare: a counter asks again only after a lost reply) and its
// reply kept at the end; should the key be kept already, by an earlier call
// or by another server or worker meanwhile, that fails and rolls the work
// back, and the call runs once more with `again` set, to find the kept
// reply first.
inline void transactKeyed(store::Database& db, bool keyed,
                          const std::function<void(soci::session&, bool again)>& fn) {
  try {
    db.transact(store::Database::Intent::write, [&](soci::session& sql) { fn(sql, false); });
  } catch (const std::exception&) {
    if (!keyed) throw;
    db.transact(store::Database::Intent::write, [&](soci::session& sql) { fn(sql, true); });
  }
}

}  // namespace zp::backend
