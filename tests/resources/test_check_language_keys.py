#!/usr/bin/env python3
"""The language check finds each kind of fault in a translation: a small skin per case, built from
the real generator module, must pass when sound and fail with a report naming language and key."""
import json, os, shutil, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_language_keys.py')
MODULE = os.path.join(HERE, '..', '..', 'resources', 'skin', 'lang', 'language_texts.py')

ENGLISH = {'greet_text': 'Hello %s', 'count_text': '%d keys', 'key_F1': 'F1', 'arrow_key': '↑'}
SOUND = 'arrow_key\t↑\ncount_text\t%d Tasten\ngreet_text\tHallo %s\nkey_F1\tF1\n'
SAME = 'key_F*\t*\tfunction key legend\n'

CASES = [
    # name, texts file of "de" (None: no file), same-in-every-language list, expected report or None
    ('sound translation', SOUND, SAME, None),
    ('comment lines at the top', '# German\n' + SOUND, SAME, None),
    ('no texts file', None, SAME, 'de: lang/texts/de.tsv is missing'),
    ('missing key', SOUND.replace('count_text\t%d Tasten\n', ''), SAME, 'de: "count_text" has no text'),
    ('stale key', SOUND + 'old_text\tAlt\n', SAME, 'de: "old_text" is no English key'),
    ('left in English', SOUND.replace('Hallo %s', 'Hello %s'), SAME, 'de: "greet_text" is still the English text'),
    ('legend not on the list', SOUND, '', 'de: "key_F1" is still the English text'),
    ('placeholder lost', SOUND.replace('%d Tasten', 'Tasten'), SAME, 'de: "count_text" has the placeholders []'),
    ('placeholder changed', SOUND.replace('Hallo %s', 'Hallo %d'), SAME, 'de: "greet_text" has the placeholders'),
    ('unsorted file', 'greet_text\tHallo %s\narrow_key\t↑\ncount_text\t%d Tasten\nkey_F1\tF1\n', SAME,
     'out of order'),
    ('unknown escape', SOUND.replace('Hallo %s', 'Hallo\\x %s'), SAME, 'unknown escape'),
    ('line without a tab', SOUND + 'zz_text Hallo\n', SAME, 'expected "key<TAB>text"'),
    ('list entry for no key', SOUND, SAME + 'gone_key\t*\tremoved\n', '"gone_key" matches no key'),
    ('list names no language', SOUND, 'key_F*\txx\tlegend\n', 'no translated language "xx"'),
    ('language file not regenerated', SOUND, SAME, 'run resources/skin/lang/make_language_files.py'),
]


def language_file(name, texts):
    rows = ''.join(f'  <Text key="{k}" value="{v}"/>\n' for k, v in texts.items())
    return f'<?xml version="1.0" encoding="utf-8"?>\n<Language name="{name}">\n{rows}</Language>\n'


def build(root, case_name, de_texts, same):
    skin = os.path.join(root, 'skin')
    os.makedirs(os.path.join(skin, 'lang', 'texts'))
    os.makedirs(os.path.join(root, 'DefaultData'))
    shutil.copy(MODULE, os.path.join(skin, 'lang'))
    langs = [{'Language_ID': i, 'Language_name': n, 'Language_file': f'lan_{n}.xml', 'Language_text': n}
             for i, n in enumerate(('cn', 'en', 'de'))]
    json.dump({'Language': langs}, open(os.path.join(root, 'DefaultData', 'Language.config'), 'w'))
    german = {'greet_text': 'Hallo %s', 'count_text': '%d Tasten', 'key_F1': 'F1', 'arrow_key': '↑'}
    if case_name == 'language file not regenerated':
        german['greet_text'] = 'Hello %s'
    for name, texts in (('en', ENGLISH), ('cn', ENGLISH), ('de', german)):
        open(os.path.join(skin, 'lang', f'lan_{name}.xml'), 'w', encoding='utf-8').write(language_file(name, texts))
    if de_texts is not None:
        open(os.path.join(skin, 'lang', 'texts', 'de.tsv'), 'w', encoding='utf-8').write(de_texts)
    open(os.path.join(skin, 'lang', 'texts', 'same-in-every-language.tsv'), 'w', encoding='utf-8').write(same)
    return skin


failures = []
for case_name, de_texts, same, expected in CASES:
    with tempfile.TemporaryDirectory() as root:
        skin = build(root, case_name, de_texts, same)
        run = subprocess.run([sys.executable, CHECK, skin], capture_output=True, text=True)
        report = run.stdout + run.stderr
        if expected is None and run.returncode != 0:
            failures.append(f'{case_name}: a sound translation fails:\n{report}')
        if expected is not None and (run.returncode == 0 or expected not in report):
            failures.append(f'{case_name}: expected a failure reporting "{expected}", got rc {run.returncode}:\n{report}')
for failure in failures:
    print(failure)
print('checked', ', '.join(c[0] for c in CASES))
sys.exit(1 if failures else 0)
