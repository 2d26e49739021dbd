#pragma once
// Scripts that read a writer's body in its page without laying out the whole
// text (a large quote takes long to lay out), for the tests of replies.

namespace writerbody {

// What the editor's body holds above the signature.
inline constexpr char kAboveSignature[] = R"JS(
(function () {
  var sign = document.querySelector('[id^=SIGNNAME]');
  if (!sign || !document.body) return '';
  var r = document.createRange();
  r.setStart(document.body, 0);
  r.setEndBefore(sign);
  return r.toString();
})()
)JS";

} // namespace writerbody
