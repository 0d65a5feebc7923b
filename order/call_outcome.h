// What a call's result tells of the work it asked for, when the call was
// made under a key (zpd_call_key_scope) and may have to be asked again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "zpd_client.h"
#include "zpd_stub.h"

// A reply that arrived whole but could not be read (of another call, cut
// short, of a record this counter does not know): the server answered, so
// it may well have done the work.
inline bool ReplyUnreadable(std::int32_t r) {
  return r == ZPE_CLN_OUT_BEGIN_STREAM || r == ZPE_CLN_MARSHAL_OUT || r == ZPE_CLN_OUT_END_STREAM ||
         r == ZPE_CLN_ZPB_EXCEPTION;
}
// A call whose request may have reached the server although no reply came,
// or none that could be read; the server's own failure to write its reply,
// or a failure of its own after the service ran, is as good as lost.
inline bool ReplyLost(std::int32_t r) {
  return r == ZPE_SEND || r == ZPE_RECEIVE || r == ZPE_TIMEOUT || r == ZPE_BAD_REPLY || r == ZPE_SRV_BAD_REPLY ||
         r == ZPE_SRV_EXCEPTION || ReplyUnreadable(r);
}
// zpserver's answers that come before it looks at the call's key, or
// instead of its answer: its sign-in gate refused the session, its store
// failed (the transaction was rolled back, a kept reply could not be read;
// `storeFailed` is the service's code for that), or the runtime failed.
// Such an answer says nothing of what an earlier sending under the key did.
inline constexpr std::int32_t kSessionRefusedFirst = 4101, kSessionRefusedLast = 4105;
inline bool KeyNotJudged(std::int32_t r, std::int32_t storeFailed) {
  return zpd_is_runtime_failure(r) || ReplyUnreadable(r) || r == storeFailed ||
         (r >= kSessionRefusedFirst && r <= kSessionRefusedLast);
}
// While asking again under a key: only the server's answer for that key
// ends the question.
inline bool StillUnknown(std::int32_t r, std::int32_t storeFailed) {
  return ReplyLost(r) || KeyNotJudged(r, storeFailed);
}

// Asks `call` again (under the key the caller's scope holds) while its
// outcome stays unknown, `r` being the result so far: at most `tries` times,
// `pause` apart, and no longer than one call may take (`timeout`), so that
// tries each waiting out their deadline (a silent server) hand back soon.
// Returns the last result.
inline std::int32_t AskAgainWhileUnknown(std::int32_t r, const std::function<std::int32_t()>& call, int tries,
                                         std::chrono::milliseconds pause, std::chrono::milliseconds timeout,
                                         std::int32_t storeFailed) {
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < tries && StillUnknown(r, storeFailed); ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    r = call();
    if (std::chrono::steady_clock::now() - began >= timeout) break;
  }
  return r;
}
