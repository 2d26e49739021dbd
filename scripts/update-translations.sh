#!/usr/bin/env bash
# Reruns lupdate over every folder whose code shows texts and reports, per
# translation file (<folder>/translations/zh_CN.ts and en.ts):
#   - the messages still to translate (zh_CN: every message needs Chinese;
#     en holds only the messages whose English differs from the source text);
#   - the vanished messages, whose source text is no longer in the code; they
#     are printed with their old translation for reuse, then dropped.
# The build never runs lupdate; it compiles the files as they are committed.
#   scripts/update-translations.sh           update the files and report
#   scripts/update-translations.sh --check   report only, change nothing
# Exit status 1 while a zh_CN file holds an unfinished message.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

check=0
[[ "${1:-}" == "--check" ]] && check=1

# folder | the code lupdate reads (below the folder)
modules=(
    "client|src"
    "middleware|src include"
    "calendar|src include demo"
    "backup|src"
    "outside/basewidgets|src include"
    "outside/addressbook|src include"
)
# Headers of the libraries the code includes, so that lupdate knows the
# classes (and so the contexts) of the code it reads.
includes=()
for d in client/src middleware/include middleware/src calendar/include calendar/src backup/src \
         outside/basewidgets/include outside/addressbook/include outside/base/include; do
    includes+=(-I "$root/$d")
done

for tool in lupdate lconvert python3; do
    command -v "$tool" >/dev/null || { echo "update-translations: $tool is missing (scripts/setup.sh)" >&2; exit 2; }
done

# Prints the unfinished and vanished messages of one .ts file; with "count"
# as the second argument prints "<messages> <unfinished> <vanished>" only.
report() {
    python3 - "$@" <<'PY'
import sys
import xml.etree.ElementTree as ET
path, mode = sys.argv[1], sys.argv[2]
root = ET.parse(path).getroot()
zh = root.get("language", "").startswith("zh")
total, unfinished, vanished = 0, [], []
for context in root.iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        source = message.findtext("source") or ""
        translation = message.find("translation")
        kind = translation.get("type", "") if translation is not None else "unfinished"
        text = (translation.text or "") if translation is not None else ""
        if kind in ("vanished", "obsolete"):
            vanished.append((name, source, text))
            continue
        # The en file counts only its corrections.
        if zh or (text and kind != "unfinished"):
            total += 1
        if kind == "unfinished" and (zh or text):
            unfinished.append((name, source, text))
if mode == "count":
    print(total, len(unfinished), len(vanished))
    sys.exit(0)
for title, rows in (("unfinished", unfinished), ("vanished", vanished)):
    for name, source, text in rows:
        print(f"  {title}: [{name}] {source!r}" + (f" -> {text!r}" if text else ""))
PY
}

unfinished_zh=0
for entry in "${modules[@]}"; do
    folder="${entry%%|*}"
    read -r -a dirs <<<"${entry#*|}"
    sources=()
    for d in "${dirs[@]}"; do
        [[ -d "$folder/$d" ]] && sources+=("$folder/$d")
    done
    mkdir -p "$folder/translations"
    for language in zh_CN en; do
        ts="$folder/translations/$language.ts"
        if ((check)); then
            [[ -f "$ts" ]] || { echo "$ts: missing"; continue; }
        else
            # No guessed English: a guess would stand for a correction.
            guesses=()
            [[ "$language" == en ]] && guesses=(-disable-heuristic sametext -disable-heuristic similartext)
            lupdate -silent -locations none -source-language en -target-language "$language" "${guesses[@]}" \
                -extensions cpp,h "${includes[@]}" "${sources[@]}" -ts "$ts"
        fi
        read -r total open gone < <(report "$ts" count)
        echo "$ts: $total messages, $open unfinished, $gone vanished"
        report "$ts" list
        if [[ "$language" == zh_CN ]]; then
            unfinished_zh=$((unfinished_zh + open))
        fi
        if ((!check)); then
            # Vanished messages go; the en file keeps only its corrections.
            extra=(-no-obsolete)
            [[ "$language" == en ]] && extra+=(-no-untranslated)
            lconvert "${extra[@]}" -locations none -i "$ts" -o "$ts"
        fi
    done
done

if ((unfinished_zh > 0)); then
    echo "update-translations: $unfinished_zh zh_CN messages still need Chinese"
    exit 1
fi
