"""The translators' source files: resources/skin/lang/texts/<Language_name>.tsv, and for a feature
that brings its own texts, resources/skin/lang/texts/<feature>/<Language_name>.tsv (same format).

One line per key, "key<TAB>text", sorted by key; "#" lines at the top are comments. A text writes a
line break as \\n, a tab as \\t and a backslash as \\\\, so that every key stays on one line."""
import fnmatch, glob, os, re

TEXTS_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'texts')
SAME_IN_EVERY_LANGUAGE = 'same-in-every-language.tsv'
# English and Simplified Chinese come from the generator's table and the layouts' text-keys.tsv.
SOURCE_LANGUAGES = ('en', 'cn')

_ESCAPES = {'n': '\n', 't': '\t', '\\': '\\'}


class TextsError(Exception):
    pass


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            if i + 1 >= len(text) or text[i + 1] not in _ESCAPES:
                raise TextsError(f'{where}: unknown escape "{text[i:i + 2]}" (write a backslash as \\\\)')
            out.append(_ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def read_texts(path):
    """Key -> text of one texts file; a malformed line, a repeated key or an unsorted file is an error,
    so that a translator's slip is reported with its line instead of silently dropping a text."""
    texts, previous, in_header = {}, None, True
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n').rstrip('\r')
            where = f'{os.path.basename(path)}:{number}'
            if in_header and line.startswith('#'):
                continue
            in_header = False
            if not line:
                continue
            key, tab, text = line.partition('\t')
            if not tab or not key:
                raise TextsError(f'{where}: expected "key<TAB>text"')
            if key in texts:
                raise TextsError(f'{where}: "{key}" is given twice')
            if previous is not None and key < previous:
                raise TextsError(f'{where}: "{key}" is out of order (the file is sorted by key)')
            texts[key] = unescape(text, where)
            previous = key
    return texts


def read_language_texts(folder, name):
    """Key -> text of one language: its main file and every feature folder's file for it. A key given
    by two files is an error. Raises OSError when the main file is missing."""
    texts = read_texts(os.path.join(folder, f'{name}.tsv'))
    for path in sorted(glob.glob(os.path.join(folder, '*', f'{name}.tsv'))):
        for key, text in read_texts(path).items():
            if key in texts:
                raise TextsError(f'{os.path.relpath(path, folder)}: "{key}" is given in another texts file too')
            texts[key] = text
    return texts


def escape(text):
    return text.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t')


def translated_languages(language_config):
    """Language_name of every language that has a texts file of its own, in the list's order."""
    import json
    with open(language_config, encoding='utf-8') as f:
        names = [lang['Language_name'] for lang in json.load(f)['Language']]
    return [name for name in names if name not in SOURCE_LANGUAGES]


# printf conversions ("%d", "%02d", "%ls", "%s") and numbered arguments ("%1"); "%%" is a literal.
_PLACEHOLDER = re.compile(r'%%|%\d+|%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z)?[diouxXeEfgGcsp]')


def placeholders(text):
    return sorted(p for p in _PLACEHOLDER.findall(text) if p != '%%')


def read_same_in_every_language(path):
    """Entries "key patterns<TAB>languages<TAB>reason": keys whose text may equal the English one.
    Patterns are comma-separated shell patterns; languages is "*" or comma-separated Language_names."""
    entries = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            fields = line.split('\t')
            if len(fields) != 3 or not all(x.strip() for x in fields):
                raise TextsError(f'{os.path.basename(path)}:{number}: expected "keys<TAB>languages<TAB>reason"')
            patterns = [p.strip() for p in fields[0].split(',')]
            languages = None if fields[1].strip() == '*' else {x.strip() for x in fields[1].split(',')}
            entries.append((number, patterns, languages))
    return entries


def allowed_same(entries, language, key):
    return any((languages is None or language in languages) and
               any(fnmatch.fnmatchcase(key, p) for p in patterns)
               for _, patterns, languages in entries)
