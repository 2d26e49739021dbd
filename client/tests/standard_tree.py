"""The trees that parsers of the HTML standard other than the renderer's read
from a text on standard input, as a JSON array on standard output, one tree
for each reader named in the arguments, in their order:
  html5lib            Debian's html5lib, with scripts off
  html5lib-scripting  html5lib reading as a reader that runs scripts does (a
                      noscript's content is text)
  c                   Debian's html5-parser (a parser in C, about eight times
                      faster than html5lib on a large text), with scripts off
Each tree: the root element as [ "e", namespace, local name, [[attribute
namespace, local name, value], ...], [children] ], a text as [ "t", data ], a
comment as [ "c", data ]; a template's content as its children."""
import json
import sys


def split(name):
    if name.startswith('{'):
        ns, _, local = name[1:].partition('}')
        return ns, local
    return '', name


# The ElementTree of html5lib and the lxml tree of html5-parser have the same
# shape: a comment's tag is not a string, text before the first child is the
# element's text, text after an element its tail.
def tree(element):
    if not isinstance(element.tag, str):
        return ['c', element.text or '']
    ns, local = split(element.tag)
    attributes = [list(split(k)) + [v] for k, v in element.attrib.items()]
    children = []
    if element.text:
        children.append(['t', element.text])
    for child in element:
        children.append(tree(child))
        if child.tail:
            children.append(['t', child.tail])
    return ['e', ns, local, attributes, children]


def read(text, reader):
    if reader == 'c':
        import html5_parser
        return html5_parser.parse(text, namespace_elements=True, sanitize_names=False, keep_doctype=False)
    import html5lib
    scripting = {'html5lib': False, 'html5lib-scripting': True}[reader]
    return html5lib.HTMLParser(namespaceHTMLElements=True).parse(text, scripting=scripting)


def main():
    text = sys.stdin.buffer.read().decode('utf-8')
    sys.setrecursionlimit(10000)
    json.dump([tree(read(text, reader)) for reader in sys.argv[1:]], sys.stdout)


if __name__ == '__main__':
    main()
