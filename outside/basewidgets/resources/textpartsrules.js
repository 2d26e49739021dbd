// Whether a page's own style rules could see the parts of a long text
// (textparts.js): the divisions put among a container's children, each a
// bare <div> with no class or id, an attribute of its own (named by an id no
// text can know) and a style. The parts may stand only where no rule selects
// otherwise for them. A rule sees them where its selector could
// - match a division itself: a compound without a type, or of type div or
//   *, that no class, id, attribute other than the style, or state of form
//   controls and links rules out (`div`, `*`, `[style]`, `:hover`, `:not(p)`);
// - reach a container's child through its parent: a `>` whose left side
//   could be a container that is cut (body, div, blockquote, td, li, ...), for
//   the child's parent is then a division;
// - count or compare siblings (`+`, `~`, `:nth-*`, `:first-/last-/only-*`,
//   `:empty`, `:has`), or take the first line or letter of a box;
// - or count with CSS counters, or lie beyond reading (an @import whose sheet
//   cannot be read, @namespace, a rule of an unknown kind).
// Anything this reader does not know sees them. A rule whose selectors see
// nothing of them (`p { letter-spacing: 0 }`, `.note b`, `#top td`,
// `a:hover`, `p::before`) keeps the parts.

// The selectors of a list, split where a comma stands outside strings,
// brackets and escapes.
function orvanaSelectorItems(list) {
  var out = [], depth = 0, start = 0, quote = '';
  for (var i = 0; i < list.length; ++i) {
    var c = list[i];
    if (c === '\\') { ++i; continue; }
    if (quote) { if (c === quote) quote = ''; continue; }
    if (c === '"' || c === "'") quote = c;
    else if (c === '(' || c === '[') ++depth;
    else if (c === ')' || c === ']') --depth;
    else if (c === ',' && depth === 0) { out.push(list.slice(start, i).trim()); start = i + 1; }
  }
  out.push(list.slice(start).trim());
  return out;
}

var orvanaPartsRules = (function () {
  // The elements whose children textparts.js may put into parts.
  var containers = {BODY: 1, DIV: 1, BLOCKQUOTE: 1, TD: 1, TH: 1, LI: 1, SECTION: 1, ARTICLE: 1, MAIN: 1,
                    CENTER: 1, FORM: 1};
  // States no such container is ever in (those of links, of form controls
  // but a form's validity, the root's).
  var neverAContainer = /^(link|visited|any-link|-webkit-any-link|checked|default|disabled|enabled|indeterminate|placeholder-shown|required|optional|in-range|out-of-range|root|autofill|-webkit-autofill)$/;
  // States no bare division is ever in (a division has no id to be the
  // target, and is no form).
  var neverADivision = /^(valid|invalid|target)$/;
  // States that say nothing of siblings or of the element's place.
  var harmless = /^(hover|active|focus|focus-within|focus-visible|read-only|read-write|defined|fullscreen|-webkit-full-screen|-webkit-drag|window-inactive|lang|dir|horizontal|vertical|decrement|increment|start|end|double-button|single-button|no-button|corner-present)$/;
  // Functional states whose argument is a list of selectors.
  var nested = /^(not|is|where|matches|-webkit-any)$/;
  // Pseudo-elements that take a box's first line or letter.
  var firstOf = /^(first-line|first-letter)$/;

  // The text of an identifier starting at `at` (escapes kept as written),
  // and where it ends.
  function ident(text, at) {
    var start = at;
    while (at < text.length) {
      var c = text[at];
      if (c === '\\') {
        // A hex escape ends at its sixth digit or at one white space.
        var hex = /^[0-9a-f]{1,6}[ \t\n\r\f]?/i.exec(text.slice(at + 1, at + 8));
        at += 1 + (hex ? hex[0].length : 1);
        continue;
      }
      if (/[\w\-\u0080-\uffff]/.test(c)) { ++at; continue; }
      break;
    }
    return {name: text.slice(start, at), end: at};
  }
  // Where the bracket or parenthesis opened before `at` closes (after it).
  function closing(text, at, open, close) {
    var depth = 1, quote = '';
    for (; at < text.length; ++at) {
      var c = text[at];
      if (c === '\\') { ++at; continue; }
      if (quote) { if (c === quote) quote = ''; continue; }
      if (c === '"' || c === "'") quote = c;
      else if (c === open) ++depth;
      else if (c === close && --depth === 0) return at + 1;
    }
    return -1;
  }
  // An identifier's value with its escapes read, in lower case (for
  // comparing names).
  function unescape(name) {
    return name.replace(/\\([0-9a-f]{1,6})[ \t\n\r\f]?|\\([\s\S])/gi, function (m, hex, c) {
      if (!hex) return c;
      var code = parseInt(hex, 16);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '\ufffd';
    }).toLowerCase();
  }

  // One complex selector read into compounds and the combinators between
  // them; null where it holds something this reader does not know.
  function read(selector) {
    var compounds = [], combinators = [], at = 0, text = selector.trim();
    function compound() { return {type: null, excluded: false, states: [], elements: [], lists: []}; }
    var c = compound(), empty = true;
    while (at < text.length) {
      var ch = text[at];
      if (/\s|[>+~]/.test(ch)) {
        var combinator = ' ';
        while (at < text.length && /\s|[>+~]/.test(text[at])) {
          if (text[at] !== ' ' && !/\s/.test(text[at])) {
            if (combinator !== ' ') return null;
            combinator = text[at];
          }
          ++at;
        }
        if (empty) return null;
        compounds.push(c);
        combinators.push(combinator);
        c = compound();
        empty = true;
        continue;
      }
      empty = false;
      if (ch === '*' || ch === '|' || /[\w\-\\\u0080-\uffff]/.test(ch)) {
        // A type, with its namespace where one is given.
        var name = ch === '*' ? {name: '*', end: at + 1} : ch === '|' ? {name: '', end: at} : ident(text, at);
        at = name.end;
        if (text[at] === '|' && text[at + 1] !== '=') {
          at += 1;
          name = text[at] === '*' ? {name: '*', end: at + 1} : ident(text, at);
          at = name.end;
        }
        if (!name.name) return null;
        c.type = name.name === '*' ? '*' : unescape(name.name);
      } else if (ch === '.' || ch === '#') {
        var own = ident(text, at + 1);
        if (!own.name) return null;
        at = own.end;
        c.excluded = true;
      } else if (ch === '[') {
        var end = closing(text, at + 1, '[', ']');
        if (end < 0) return null;
        // Its name, after a namespace where one is given.
        var inside = text.slice(at + 1, end - 1).trim(), from = 0;
        var bar = /^(?:[\w\-\u0080-\uffff]*|\*)\|(?!=)/.exec(inside);
        if (bar) from = bar[0].length;
        var attribute = ident(inside, from);
        if (!attribute.name) return null;
        var attributeName = unescape(attribute.name);
        // A division carries its style and its mark, nothing else.
        if (attributeName !== 'style' && attributeName.indexOf('data-orvana') !== 0) c.excluded = true;
        at = end;
      } else if (ch === ':') {
        var element = text[at + 1] === ':';
        var pseudo = ident(text, at + (element ? 2 : 1));
        if (!pseudo.name) return null;
        var pseudoName = unescape(pseudo.name);
        at = pseudo.end;
        var argument = null;
        if (text[at] === '(') {
          var stop = closing(text, at + 1, '(', ')');
          if (stop < 0) return null;
          argument = text.slice(at + 1, stop - 1);
          at = stop;
        }
        // The legacy one-colon forms of the first pseudo-elements.
        if (element || /^(first-line|first-letter|before|after)$/.test(pseudoName)) {
          c.elements.push(pseudoName);
        } else if (argument !== null && nested.test(pseudoName)) {
          c.lists.push({name: pseudoName, items: argument});
        } else {
          c.states.push(pseudoName);
        }
      } else {
        return null;
      }
    }
    if (empty) return null;
    compounds.push(c);
    return {compounds: compounds, combinators: combinators};
  }

  // Whether the compound could be a bare division.
  function couldBeADivision(c) {
    if (c.excluded || (c.type && c.type !== '*' && c.type !== 'div')) return false;
    return !c.states.some(function (s) { return neverAContainer.test(s) || neverADivision.test(s); });
  }
  // Whether the compound could be a container that is cut.
  function couldBeAContainer(c) {
    if (c.type && c.type !== '*' && containers[c.type.toUpperCase()] !== 1) return false;
    return !c.states.some(function (s) { return neverAContainer.test(s); });
  }

  // Whether the selector list `list` sees the parts; `subject`: its
  // selectors' last compounds stand for an element a compound outside
  // already judged (the argument of :not and its kind).
  function listSees(list, subject) {
    return orvanaSelectorItems(list).some(function (item) {
      var selector = read(item);
      if (!selector) return true;
      var compounds = selector.compounds, combinators = selector.combinators;
      if (combinators.some(function (k) { return k === '+' || k === '~'; })) return true;
      return compounds.some(function (c, i) {
        var last = i === compounds.length - 1;
        if (c.states.some(function (s) {
          return !harmless.test(s) && !neverAContainer.test(s) && !neverADivision.test(s);
        }))
          return true;
        if (c.elements.some(function (e) { return firstOf.test(e); })) return true;
        if (c.lists.some(function (l) { return listSees(l.items, true); })) return true;
        if (!(subject && last) && couldBeADivision(c)) return true;
        return combinators[i] === '>' && couldBeAContainer(c);
      });
    });
  }

  // Whether the rule sees the parts (see above).
  function sees(rule) {
    switch (rule.type) {
      case CSSRule.STYLE_RULE:
        return /counter/i.test(rule.style.cssText) || listSees(rule.selectorText, false);
      case CSSRule.MEDIA_RULE:
      case CSSRule.SUPPORTS_RULE:
        return Array.prototype.some.call(rule.cssRules, sees);
      case CSSRule.IMPORT_RULE:
        try {
          return Array.prototype.some.call(rule.styleSheet.cssRules, sees);
        } catch (e) {
          return true;
        }
      case CSSRule.FONT_FACE_RULE:
      case CSSRule.KEYFRAMES_RULE:
      case CSSRule.PAGE_RULE:
        return false;
      default:
        return true;
    }
  }
  return {sees: sees, containers: containers};
})();
