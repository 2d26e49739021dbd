// The text the editor saves and sends, read back by the renderer's HTML
// parser (as any reader of it will read it) and checked against the live
// document it was written from: every style element of the text must hold
// a text of a style element of the document, no text that ends its element,
// and inside a quote only rules that select inside the quote's boxes.
// True when the text passes. Else the style elements that made the
// difference go from the document (with `strict`: every sheet of a quote),
// and the caller writes the text anew.
(function (text, strict) {
  var sheets = orvanaQuoteSheets;
  var read = new DOMParser().parseFromString(text, 'text/html');
  var live = Array.prototype.map.call(document.querySelectorAll('style'), function (s) { return s.textContent; });
  // A read document makes no sheets: each text is parsed by a sheet of the
  // live document that applies to no medium, for as long as it is judged.
  function safe(text, boxes) {
    var probe = document.createElement('style');
    probe.media = 'not all';
    probe.textContent = text;
    (document.head || document.documentElement).appendChild(probe);
    var ok = !!probe.sheet && boxes.safe(probe.sheet.cssRules);
    probe.remove();
    return ok;
  }
  var bad = [];
  Array.prototype.forEach.call(read.querySelectorAll('style'), function (style) {
    var own = style.textContent, boxes = sheets.boxesOf(style);
    var kept = live.indexOf(own) >= 0 && !sheets.endsItsElement(own) && (!boxes || safe(own, boxes));
    if (own && !kept) bad.push(own);
  });
  if (!bad.length) return true;
  // A sheet cut short by an end in its text shows as the start of the
  // document's sheet it came from.
  Array.prototype.forEach.call(document.querySelectorAll('style'), function (style) {
    var own = style.textContent;
    if (sheets.endsItsElement(own) || (strict && sheets.boxesOf(style)) ||
        bad.some(function (b) { return own.indexOf(b) === 0; }))
      style.remove();
  });
  return false;
})(%1, %2)
