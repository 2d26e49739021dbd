"""The start tags that Python's html.parser reads from a text on standard
input, as JSON on standard output: [[name, [[attribute, value], ...]], ...].
A reader of the old kind: it knows no element whose text is not markup but
script and style (xmp, plaintext, noembed, noframes, ... are markup to it),
and it ends a comment at "--" and ">" with blanks between."""
import json
import sys
from html.parser import HTMLParser


class Tags(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []

    def handle_starttag(self, tag, attrs):
        self.tags.append([tag, [[k, v if v is not None else ''] for k, v in attrs]])

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)


def main():
    reader = Tags()
    reader.feed(sys.stdin.buffer.read().decode('utf-8'))
    reader.close()
    json.dump(reader.tags, sys.stdout)


if __name__ == '__main__':
    main()
