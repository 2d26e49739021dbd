#pragma once
// What a mail's HTML tells the page that shows it, taken out of its reach
// before the text reaches the HTML engine: every <meta http-equiv> (a
// content security policy, a refresh, a default style, a content type,
// cookies) and every <base href/target>. The page that shows a mail is the
// program's own too (the hold of a large text and its reveal, the writer's
// quote and the person's words), so none of them acts there. HtmlPage calls
// it for every text it shows. The charset was read from the mail's bytes
// before: the text here is decoded already.
//
// The elements stay where they are, as the parser builds them: the
// attribute that makes each act is renamed (http-equiv, href and target get
// the prefix "data-orvana-"), which changes no other tag, text or state of
// the tokenizer. Tags are found as an HTML tokenizer finds them: none in a
// comment, an attribute value, a script, a style sheet or a text area. From
// the first tag whose children a parser may read another way (an <svg> or
// <math>, where no style or script text is raw, a <select>, a <frameset>),
// every "<meta" and "<base" that starts a tag anywhere is taken as one:
// what it changes then in a comment or a text costs less than a policy
// missed.

#include <QString>

QString DisarmPageInstructions(const QString &html);
