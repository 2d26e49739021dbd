// What in HTML can load or run something when the text is read elsewhere
// (by the mail program of a reply's recipient, by a program a copy is
// pasted into), in one table, and the one function that takes it out of a
// tree: the text the editor saves and sends (SavedTextCheck.js) and what a
// copy gives out by the clipboard or a drag (CopiedText.js) go through it.
//
// What stays is what the text shows where it stands: a picture's own
// address (src, a background, a poster, a url() of a style), and a link or
// a form that goes somewhere when the person reading clicks it, but never to
// a script. What goes is what loads or runs by itself: the elements of the
// table with all they hold, the handlers and the other attributes that only
// make a reader fetch something (ping, a set of other pictures it chooses
// among by its screen, ...), an address of a script however it is written
// (the URL parser drops tabs and line breaks anywhere in it and blanks
// around it: "java&#x09;script:" is a script address), and an animation
// that would give an attribute such a value while the text shows.

var orvanaLoadsOrRuns = {
  // Elements that load or run by themselves and show nothing of the text in
  // their place (in any namespace: an SVG script runs as well). The text
  // goes with them.
  elements: /^(script|iframe|frame|frameset|object|embed|applet|param|portal|base|meta|link|bgsound)$/i,
  // SVG's animation elements: they set an attribute of another element (or
  // of their parent) while the text shows, so they are judged by what they
  // set (attributeName) and the values they give it (to, from, by, values).
  animations: /^(set|animate|animateTransform|animateMotion|animateColor)$/,
  // Attributes that only make a reader run or fetch something: a handler,
  // a ping to a tracker when a link is followed, a page inside the
  // element, pictures shown in place of the element's own while it loads,
  // an application cache.
  always: /^(on.*|ping|srcdoc|lowsrc|dynsrc|manifest)$/i,
  // Attributes whose value is an address, by what a reader does with it:
  // `go` follows it when the person clicks (a link, a form), `show` loads
  // what the text shows in the element's place, `media` loads sound or film
  // by itself, `set` is a list of pictures a reader chooses among by itself
  // (their addresses stay only where they are the message's own).
  addresses: {
    href: 'go', 'xlink:href': 'go', action: 'go', formaction: 'go', cite: 'go', longdesc: 'go', usemap: 'go',
    src: 'show', background: 'show', poster: 'show', data: 'show', codebase: 'show', classid: 'show',
    archive: 'show', icon: 'show', srcset: 'set', imagesrcset: 'set',
  },
  // Where `href` names what SVG shows in the element's place (a picture, a
  // pattern, a used shape), not a link.
  svgShows: /^(image|feImage|use|pattern|filter|linearGradient|radialGradient|mpath|textPath|tref|cursor)$/,
  // Schemes whose address runs a script wherever it is followed or loaded.
  scripts: /^(javascript|vbscript|livescript|mocha)$/,
};
// The names of `elements`, for a search of a tree by selectors.
orvanaLoadsOrRuns.elementNames = orvanaLoadsOrRuns.elements.source.slice(2, -2).split('|');

// The scheme of an address as a reader's URL parser reads it: blanks and
// control characters around it dropped, tabs and line breaks anywhere in it
// dropped, letter case ignored (every other control character dropped as
// well: no scheme holds one). "" for an address without a scheme.
function orvanaSchemeOf(value) {
  var clean = String(value).replace(/[\u0000-\u0020\u007f]/g, '');
  var m = /^([a-z][a-z0-9+.\-]*):/i.exec(clean);
  return m ? m[1].toLowerCase() : '';
}

// Whether the address is one of this computer's own files.
function orvanaIsLocalFile(value) {
  return orvanaSchemeOf(value) === 'file';
}

// Whether the address is the message's own (a part, a data picture, a file
// the program wrote for one of its parts): nothing is fetched from elsewhere.
function orvanaIsOwnAddress(value) {
  var scheme = orvanaSchemeOf(value);
  return scheme === 'cid' || scheme === 'data' || scheme === 'file';
}

// Whether an address of the kind `kind` (orvanaLoadsOrRuns.addresses) goes:
// a script's wherever it stands, a data address where it would be followed
// as a page, another picture than the element's own, or sound or film from
// elsewhere. Local files are judged by the caller.
function orvanaAddressGoes(kind, value) {
  var scheme = orvanaSchemeOf(value);
  if (orvanaLoadsOrRuns.scripts.test(scheme)) return true;
  if (kind === 'go') return scheme === 'data';
  if (kind === 'media' || kind === 'set') return !orvanaIsOwnAddress(value);
  return false;
}

// The candidates of a srcset (address and its width or density), as a
// reader splits them.
function orvanaSrcsetCandidates(value) {
  var out = [], at = 0, text = String(value);
  while (at < text.length) {
    while (at < text.length && /[\s,]/.test(text[at])) ++at;
    if (at >= text.length) break;
    var start = at;
    while (at < text.length && !/\s/.test(text[at])) ++at;
    var url = text.slice(start, at), descriptor = '';
    if (/,$/.test(url)) {
      url = url.replace(/,+$/, '');
    } else {
      var depth = 0, from = at;
      while (at < text.length && (depth > 0 || text[at] !== ',')) {
        if (text[at] === '(') ++depth;
        else if (text[at] === ')') --depth;
        ++at;
      }
      descriptor = text.slice(from, at).trim();
    }
    out.push({url: url, descriptor: descriptor});
  }
  return out;
}

// Takes out of `root` (an element or a fragment, with all below it) what
// loads or runs. `files` says what becomes of an address of a local file:
// 'keep' (the text saved and sent: the message's builder carries such
// pictures as parts), 'drop', or an array: a copy's pictures, each image's
// local source replaced by `token` and its number in the array, where it
// was put (the program gives the pictures out as data); any other local
// address then goes. Answers whether anything was taken out.
function orvanaTakeOutWhatLoadsOrRuns(root, files, token) {
  var table = orvanaLoadsOrRuns, svg = 'http://www.w3.org/2000/svg', changed = false;
  var pictures = Array.isArray(files) ? files : null;
  function fileGoes(value) {
    return files !== 'keep' && orvanaIsLocalFile(value);
  }
  function kindOf(element, name) {
    var kind = table.addresses[name];
    if (!kind) return null;
    var local = element.localName;
    if (kind === 'go' && (name === 'href' || name === 'xlink:href') && element.namespaceURI === svg &&
        table.svgShows.test(local))
      return 'show';
    if (name === 'src' && /^(audio|video|track)$/i.test(local)) return 'media';
    if (name === 'src' && /^source$/i.test(local) && element.parentElement &&
        /^(audio|video)$/i.test(element.parentElement.localName))
      return 'media';
    return kind;
  }
  // The element's address attribute `name` mended or taken out.
  function address(element, attribute, name, kind) {
    var value = attribute.value;
    if (kind === 'set') {
      var kept = orvanaSrcsetCandidates(value).filter(function (c) {
        return !orvanaAddressGoes('set', c.url) && !fileGoes(c.url);
      });
      var text = kept.map(function (c) { return c.descriptor ? c.url + ' ' + c.descriptor : c.url; }).join(', ');
      if (text === value) return;
      changed = true;
      if (kept.length) element.setAttributeNS(attribute.namespaceURI, attribute.name, text);
      else element.removeAttributeNode(attribute);
      return;
    }
    if (pictures && name === 'src' && /^img$/i.test(element.localName) && orvanaIsLocalFile(value)) {
      pictures.push(value);
      element.setAttribute('src', token + (pictures.length - 1));
      changed = true;
      return;
    }
    if (orvanaAddressGoes(kind, value) || fileGoes(value)) {
      element.removeAttributeNode(attribute);
      changed = true;
    }
  }
  // The declarations of a style whose url() names an address that goes
  // (read as the engine parses them: escapes, comments and case undone);
  // true where any went.
  function mendDeclarations(style) {
    var gone = false;
    for (var i = style.length - 1; i >= 0; --i) {
      var property = style[i], value = style.getPropertyValue(property);
      var urls = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))/gi, m;
      while ((m = urls.exec(value))) {
        var url = (m[1] || m[2] || m[3] || '').replace(/\\(.)/g, '$1');
        if (orvanaAddressGoes('show', url) || fileGoes(url)) {
          style.removeProperty(property);
          gone = true;
          break;
        }
      }
    }
    return gone;
  }
  // What a style attribute could load or run shows in its text (old
  // engines ran expression() and behaviours); such a text is read as the
  // engine reads it, and written again without what goes, and without what
  // the engine does not know (the old engines' own properties).
  var styleWords = /url|image|expression|behaviou?r|binding|script|import|\\|\/\*/i;
  function mendStyle(element, attribute) {
    if (!styleWords.test(attribute.value)) return;
    var probe = document.createElement('div');
    probe.setAttribute('style', attribute.value);
    mendDeclarations(probe.style);
    var text = probe.style.cssText;
    if (text === attribute.value) return;
    changed = true;
    if (text) element.setAttribute('style', text);
    else element.removeAttribute('style');
  }
  // A style element's sheet without @import and @font-face (they load) and
  // without declarations that name an address that goes.
  function mendSheet(style) {
    var own = style.textContent;
    if (!styleWords.test(own) && !/@/.test(own)) return;
    var probe = document.createElement('style');
    probe.media = 'not all';
    probe.textContent = own;
    (document.head || document.documentElement).appendChild(probe);
    var sheet = probe.sheet, mended = false;
    function walk(owner) {
      for (var i = owner.cssRules.length - 1; i >= 0; --i) {
        var rule = owner.cssRules[i];
        if (rule.type === CSSRule.IMPORT_RULE || rule.type === CSSRule.FONT_FACE_RULE) {
          owner.deleteRule(i);
          mended = true;
        } else if (rule.style && mendDeclarations(rule.style)) {
          mended = true;
        } else if (rule.cssRules) {
          walk(rule);
        }
      }
    }
    if (sheet) walk(sheet);
    var text = mended ? Array.prototype.map.call(sheet.cssRules, function (r) { return r.cssText; }).join('\n') : own;
    probe.remove();
    if (text !== own) {
      style.textContent = text;
      changed = true;
    }
  }
  // Whether an animation sets an attribute that the table judges to a value
  // it refuses, or a handler or a style at all.
  function animationGoes(element) {
    var name = (element.getAttribute('attributeName') || '').trim().toLowerCase().replace(/^[^:]*:/, '');
    if (!name) return false;
    if (table.always.test(name) || name === 'style') return true;
    var kind = table.addresses[name] || table.addresses['xlink:' + name];
    if (!kind) return false;
    var values = [];
    ['to', 'from', 'by'].forEach(function (a) {
      if (element.hasAttribute(a)) values.push(element.getAttribute(a));
    });
    if (element.hasAttribute('values')) values = values.concat(element.getAttribute('values').split(';'));
    return values.some(function (v) {
      return orvanaAddressGoes('go', v) || orvanaAddressGoes(kind, v) || orvanaIsLocalFile(v);
    });
  }

  var all = [];
  if (root.nodeType === 1) all.push(root);
  // One by one: a long text has more elements than a call takes arguments.
  root.querySelectorAll('*').forEach(function (element) { all.push(element); });
  all.forEach(function (element) {
    if (element !== root && !root.contains(element)) return;  // went with an element above
    var name = element.localName;
    if (table.elements.test(name) ||
        (element.namespaceURI === svg && table.animations.test(name) && animationGoes(element))) {
      element.remove();
      changed = true;
      return;
    }
    if (/^style$/i.test(name)) mendSheet(element);
    for (var i = element.attributes.length - 1; i >= 0; --i) {
      var attribute = element.attributes[i];
      if (!attribute) continue;
      var attributeName = attribute.name.toLowerCase();
      if (table.always.test(attributeName)) {
        element.removeAttributeNode(attribute);
        changed = true;
      } else if (attributeName === 'style') {
        mendStyle(element, attribute);
      } else {
        var kind = kindOf(element, attributeName);
        if (kind) address(element, attribute, attributeName, kind);
      }
    }
  });
  return changed;
}
