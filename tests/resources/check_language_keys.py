#!/usr/bin/env python3
"""Every text key a shipped layout shows has a text in the English and the Chinese language file,
every language file names the same keys, and every translated language is complete: each English key
has a text of its own in texts/<Language_name>.tsv (not left in English unless the key is listed in
texts/same-in-every-language.tsv), with the English text's placeholders, and the language files are
generated from those texts."""
import fnmatch, glob, os, re, sys
import xml.etree.ElementTree as ET

skin = sys.argv[1]
sys.path.insert(0, os.path.join(skin, 'lang'))
import language_texts as lt
layouts = [p for p in glob.glob(f'{skin}/**/*.xml', recursive=True)
           if '/lang/' not in p and '/toolkit-test/' not in p and not p.endswith('res.xml')]
# A language key: lower-case words joined by "_" (keys like "Repeat_Rate" start upper-case too),
# never a plain label such as "Esc", "F1" or "1000Hz".
key = re.compile(r'^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)+$')

def texts(path):
    return {t.get('key'): (t.get('value') if t.get('value') is not None else (t.text or ''))
            for t in ET.parse(path).getroot().iter('Text')}

languages = {os.path.basename(p): texts(p) for p in glob.glob(f'{skin}/lang/lan_*.xml')}
failures = []
for name in ('lan_en.xml', 'lan_cn.xml'):
    if name not in languages:
        failures.append(f'{name} is missing')
for path in layouts:
    for element in ET.parse(path).getroot().iter():
        for attribute in ('text', 'tooltip'):
            value = element.get(attribute)
            if value and key.match(value):
                for name in ('lan_en.xml', 'lan_cn.xml'):
                    if value not in languages.get(name, {}):
                        failures.append(f'{os.path.relpath(path, skin)}: "{value}" has no text in {name}')
reference = set(languages.get('lan_en.xml', {}))
for name, table in languages.items():
    if set(table) != reference:
        failures.append(f'{name} differs from lan_en.xml in {sorted(set(table) ^ reference)[:5]}')

def check_translations(english, language_files):
    found = []
    config = os.path.join(skin, '..', 'DefaultData', 'Language.config')
    names = lt.translated_languages(config)
    try:
        same = lt.read_same_in_every_language(os.path.join(skin, 'lang', 'texts', lt.SAME_IN_EVERY_LANGUAGE))
    except (OSError, lt.TextsError) as error:
        return [f'{lt.SAME_IN_EVERY_LANGUAGE}: {error}']
    for number, patterns, languages in same:
        for pattern in patterns:
            if not any(fnmatch.fnmatchcase(key, pattern) for key in english):
                found.append(f'{lt.SAME_IN_EVERY_LANGUAGE}:{number}: "{pattern}" matches no key')
        for unknown in sorted((languages or set()) - set(names)):
            found.append(f'{lt.SAME_IN_EVERY_LANGUAGE}:{number}: no translated language "{unknown}"')
    for name in names:
        path = os.path.join(skin, 'lang', 'texts', f'{name}.tsv')
        if not os.path.exists(path):
            found.append(f'{name}: {os.path.relpath(path, skin)} is missing (all its texts are English)')
            continue
        try:
            texts = lt.read_language_texts(os.path.join(skin, 'lang', 'texts'), name)
        except lt.TextsError as error:
            found.append(f'{name}: {error}')
            continue
        for key, en in english.items():
            if key not in texts:
                found.append(f'{name}: "{key}" has no text')
                continue
            text = texts[key]
            if (text == en and any(c.isalpha() for c in en)
                    and not lt.allowed_same(same, name, key)):
                found.append(f'{name}: "{key}" is still the English text "{en}"')
            if lt.placeholders(text) != lt.placeholders(en):
                found.append(f'{name}: "{key}" has the placeholders {lt.placeholders(text)}, '
                             f'English {lt.placeholders(en)}')
        for key in sorted(set(texts) - set(english)):
            found.append(f'{name}: "{key}" is no English key (stale text)')
        generated = language_files.get(name, {})
        if any(generated.get(key) != texts.get(key, en) for key, en in english.items()):
            found.append(f'{name}: its language file is older than {os.path.basename(path)}; '
                         'run resources/skin/lang/make_language_files.py')
    return found


by_name = {}
for path in glob.glob(f'{skin}/lang/lan_*.xml'):
    root = ET.parse(path).getroot()
    by_name[root.get('name')] = languages[os.path.basename(path)]
failures += check_translations(languages.get('lan_en.xml', {}), by_name)
for failure in failures:
    print(failure)
print(f'{len(layouts)} layouts, {len(languages)} language files checked')
sys.exit(1 if failures else 0)
