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

// Where the last line of the body's first block ends, in the page: its
// right edge and middle ([] while it shows none).
inline constexpr char kEndOfFirstBlock[] = R"JS(
(function () {
  var block = document.body && document.body.firstElementChild;
  if (!block) return [];
  var r = document.createRange();
  r.selectNodeContents(block);
  var rects = r.getClientRects();
  if (!rects.length) return [];
  var last = rects[rects.length - 1];
  return [last.right, (last.top + last.bottom) / 2];
})()
)JS";

} // namespace writerbody
