#!/usr/bin/python3
"""Writes stand-ins for the families "微软雅黑" (Microsoft YaHei) and "宋体" (SimSun) for the
test prefix: WenQuanYi Micro Hei's glyphs under each family's English and Chinese names.

    stand-in-font.py FONTS_FOLDER      writes msyh.ttf and simsun.ttf there

Wine lists a family under the name its font file carries for the running locale, and the
substitute entries of the registry only alias names at font creation: a program that looks
a family up by enumeration (as the caption does) finds "微软雅黑" or "宋体" under code page
936 only when a font file carries that name. Uses Debian's python3-fonttools.
"""
import os
import sys

from fontTools.ttLib import TTCollection

SOURCE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
STAND_INS = {
    # file: (English name, Chinese name)
    "msyh.ttf": ("Microsoft YaHei", "微软雅黑"),
    "simsun.ttf": ("SimSun", "宋体"),
}


def write_stand_in(path, english, chinese):
    font = TTCollection(SOURCE).fonts[0]  # WenQuanYi Micro Hei, proportional
    table = font["name"]
    table.names = [record for record in table.names if record.nameID not in (1, 3, 4, 6, 16, 17)]
    # The Chinese name in every language: Wine lists a family by the name for the running
    # locale, and the program asks for the Chinese one whatever the code page.
    table.setName(english, 1, 1, 0, 0)
    table.setName(english, 4, 1, 0, 0)
    for lang in (0x409, 0x804):  # English (US), Chinese (PRC)
        table.setName(chinese, 1, 3, 1, lang)
        table.setName(chinese, 4, 3, 1, lang)
    table.setName("Quillon stand-in: " + english, 3, 3, 1, 0x409)
    table.setName(english.replace(" ", ""), 6, 3, 1, 0x409)
    font.save(path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: stand-in-font.py FONTS_FOLDER")
    for name, (english, chinese) in STAND_INS.items():
        write_stand_in(os.path.join(sys.argv[1], name), english, chinese)


if __name__ == "__main__":
    main()
