#!/usr/bin/env python3
"""The desktop entry and the AppStream metadata name the program in each language as its window
title does (the "main_title" text of that language's file), so that a user finds in the menu the
name the window shows.

Usage: check_desktop_names.py <source folder>; exits 1 and names each difference."""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# Desktop locale -> language file of the program.
LANGUAGE_FILES = {
    "": "en", "zh_CN": "cn", "zh_TW": "tw", "de": "de", "fr": "fr", "es": "es", "it": "it", "pt_BR": "pt",
    "ru": "ru", "ja": "jp", "ko": "kr", "pl": "pl", "tr": "tr", "vi": "vi", "id": "id", "th": "th",
}
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def window_title(skin: Path, language: str) -> str:
    root = ET.parse(skin / "lang" / f"lan_{language}.xml").getroot()
    for text in root.iter("Text"):
        if text.get("key") == "main_title":
            return text.get("value", "")
    return ""


def desktop_names(desktop: Path) -> dict:
    names = {}
    for line in desktop.read_text(encoding="utf-8").splitlines():
        if line.startswith("[") and line != "[Desktop Entry]":
            break  # the actions' names follow
        match = re.fullmatch(r"Name(?:\[([^\]]+)\])?=(.*)", line)
        if match:
            names[match.group(1) or ""] = match.group(2)
    return names


def metainfo_names(metainfo: Path) -> dict:
    names = {}
    for name in ET.parse(metainfo).getroot().findall("name"):
        names[(name.get(XML_LANG) or "").replace("-", "_")] = name.text or ""
    return names


def differences(source: Path) -> list:
    skin = source / "resources" / "skin"
    linux = source / "resources" / "linux"
    found = []
    for what, names in (("desktop entry", desktop_names(linux / "org.zorv.WiredManager.desktop")),
                        ("metainfo", metainfo_names(linux / "org.zorv.WiredManager.metainfo.xml"))):
        for locale, language in LANGUAGE_FILES.items():
            title = window_title(skin, language)
            name = names.get(locale)
            if name is None:
                found.append(f"{what}: no name for '{locale or 'C'}' (window title \"{title}\")")
            elif name != title:
                found.append(f"{what}: name for '{locale or 'C'}' is \"{name}\", the window title \"{title}\"")
    return found


def main() -> int:
    found = differences(Path(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
