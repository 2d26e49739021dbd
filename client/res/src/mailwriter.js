// The writer's own behaviour in its body's document (MailWriter).

// A click in the blank space below the mail's text puts the caret at the end
// of the text above the signature (the first line when nothing is typed
// yet), not behind the signature where the browser would put it.
function orvanaCaretAboveSignature(e) {
  var body = document.body;
  if (!body || e.button !== 0 || (e.target !== body && e.target !== document.documentElement)) return;
  var sign = null;
  for (var c = body.firstElementChild; c && !sign; c = c.nextElementSibling)
    if (/^SIGNNAME/.test(c.id)) sign = c;
  var last = body.lastElementChild;
  if (!sign || (last && e.clientY < last.getBoundingClientRect().bottom)) return;
  var r = document.createRange();
  var block = null;
  for (var n = sign.previousElementSibling; n && !block; n = n.previousElementSibling)
    if (n.textContent.trim() || n.querySelector('img')) block = n;
  if (block) { r.selectNodeContents(block); r.collapse(false); }
  else if (body.firstElementChild !== sign) { r.selectNodeContents(body.firstElementChild); r.collapse(true); }
  else { r.setStart(body, 0); r.collapse(true); }
  e.preventDefault();
  body.focus();
  var sel = window.getSelection(); sel.removeAllRanges(); sel.addRange(r);
}
document.addEventListener('mousedown', orvanaCaretAboveSignature, true);
