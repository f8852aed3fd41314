// Tells the page when a replay plays in the picture: it marks it beside the picture.
#include <emscripten.h>

#include "platform/web/backend.h"

EM_JS(void, mk_replaying, (int on), { Mk.replaying(on); });

namespace platform {
namespace web {

void SetReplaying(bool on) {
  mk_replaying(on ? 1 : 0);
}

}  // namespace web
}  // namespace platform
