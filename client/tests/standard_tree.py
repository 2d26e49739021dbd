"""The tree that a second parser of the HTML standard (Debian's html5lib) reads
from a text on standard input, as JSON on standard output: the root element
as [ "e", namespace, local name, [[attribute namespace, local name, value],
...], [children] ], a text as [ "t", data ], a comment as [ "c", data ]; a
template's content as its children. With --scripting, the text is read as a
reader that runs scripts reads it (a noscript's content is text)."""
import json
import sys

import html5lib


def split(name):
    if name.startswith('{'):
        ns, _, local = name[1:].partition('}')
        return ns, local
    return '', name


def tree(element):
    out = []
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
    out = ['e', ns, local, attributes, children]
    return out


def main():
    text = sys.stdin.buffer.read().decode('utf-8')
    scripting = '--scripting' in sys.argv[1:]
    root = html5lib.HTMLParser(namespaceHTMLElements=True).parse(text, scripting=scripting)
    sys.setrecursionlimit(10000)
    json.dump(tree(root), sys.stdout)


if __name__ == '__main__':
    main()
