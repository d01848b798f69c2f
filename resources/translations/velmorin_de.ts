<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="ja">
<context>
    <name>ClockMenu</name>
    <message>
        <source>About</source>
        <translation>&amp;Über</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>最前面</source>
        <translation>Immer im &amp;Vordergrund</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>&amp;Normal</translation>
    </message>
    <message>
        <source>最後面</source>
        <translation>Immer im &amp;Hintergrund</translation>
    </message>
    <message>
        <source>移動許可</source>
        <translation>Ver&amp;schieben erlauben</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
<context>
    <name>ColorTable</name>
    <message>
        <source>空色</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>黒色</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>青色</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>灰色（暗）</source>
        <translation>Dunkelgrau</translation>
    </message>
    <message>
        <source>赤紫色</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>緑色</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>濃緑色</source>
        <translation>Hellgrün</translation>
    </message>
    <message>
        <source>灰色（明）</source>
        <translation>Hellgrau</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>Kastanienbraun</translation>
    </message>
    <message>
        <source>濃紺色</source>
        <translation>Marineblau</translation>
    </message>
    <message>
        <source>黄緑色</source>
        <translation>Olivgrün</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Violett</translation>
    </message>
    <message>
        <source>赤色</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>銀色</source>
        <translation>Silber</translation>
    </message>
    <message>
        <source>暗青緑色</source>
        <translation>Blaugrün</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Gelb</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: velmorin [options]
An analog desktop clock whose dial is a picture of your choice (BMP, PNG or SVG).
Right-click the clock for its menu: About, settings, where it stands, dragging, exit.
Over the clock, Ctrl + mouse wheel zooms it (SCALE) and Shift + mouse wheel
changes its opacity (OPACITY); both are kept in the settings.

Options:
  -h, --help           show this help and exit
  -v, --version        show the program&apos;s version and exit
      --config FILE    keep this clock&apos;s settings in FILE (several clocks,
                       each with settings of its own)
      --autostart on|off
                       start this clock, with its settings file, at login
                       (an entry in $XDG_CONFIG_HOME/autostart), or no longer

The settings live in velmorin.INI beside a program that is not installed, where
that folder can be written; otherwise in $XDG_CONFIG_HOME/velmorin/velmorin.INI
(~/.config/...). A second start on the settings file of a running clock
brings that clock forward instead.
</source>
        <translation>Aufruf: velmorin [Optionen]
Eine analoge Uhr für den Schreibtisch, deren Zifferblatt ein Bild Ihrer Wahl ist (BMP, PNG oder SVG).
Ein Rechtsklick auf die Uhr öffnet ihr Menü: Info, Einstellungen, Platz im Fensterstapel, Verschieben, Beenden.
Über der Uhr vergrößert oder verkleinert Strg + Mausrad sie (SCALE) und Umschalt + Mausrad
ändert ihre Deckkraft (OPACITY); beides bleibt in den Einstellungen erhalten.

Optionen:
  -h, --help           diese Hilfe anzeigen und beenden
  -v, --version        die Version des Programms anzeigen und beenden
      --config DATEI   die Einstellungen dieser Uhr in DATEI halten (mehrere Uhren,
                       jede mit eigenen Einstellungen)
      --autostart on|off
                       diese Uhr mit ihrer Einstellungsdatei bei der Anmeldung starten
                       (ein Eintrag in $XDG_CONFIG_HOME/autostart) oder nicht mehr

Die Einstellungen stehen in velmorin.INI neben einem nicht installierten Programm, wenn
dessen Ordner beschreibbar ist, sonst in $XDG_CONFIG_HOME/velmorin/velmorin.INI
(~/.config/...). Ein zweiter Start mit der Einstellungsdatei einer laufenden Uhr
holt stattdessen diese Uhr nach vorn.
</translation>
    </message>
    <message>
        <source>Settings file in use: %1</source>
        <translation>Verwendete Einstellungsdatei: %1</translation>
    </message>
</context>
<context>
    <name>ConfigExchange</name>
    <message>
        <source>画像の読込に失敗しました。
中断しますか。</source>
        <translation>Das Bild konnte nicht geladen werden.
Die Uhr beenden?</translation>
    </message>
</context>
<context>
    <name>EIniFileException</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>設定</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>画像の左上隅のドットカラーで、透過とする。</source>
        <translation>Farbe des Pixels oben links &amp;transparent machen</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>&amp;Anwenden</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>&amp;Bild</translation>
    </message>
    <message>
        <source>中心</source>
        <translation>M&amp;itte</translation>
    </message>
    <message>
        <source>Ｘ:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Ｙ:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>短針</source>
        <translation>&amp;Stundenzeiger</translation>
    </message>
    <message>
        <source>長針</source>
        <translation>&amp;Minutenzeiger</translation>
    </message>
    <message>
        <source>秒針</source>
        <translation>Se&amp;kundenzeiger</translation>
    </message>
    <message>
        <source>ﾏｰｸ</source>
        <translation>Stri&amp;che</translation>
    </message>
    <message>
        <source>色:</source>
        <translation>Farbe:</translation>
    </message>
    <message>
        <source>長さ:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>大きさ:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>BMP, PNG, SVG FILE</source>
        <translation>Bilder (BMP, PNG, SVG)</translation>
    </message>
    <message>
        <source>ファイルが存在しません。</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>画像の選択</source>
        <translation>Bild auswählen</translation>
    </message>
    <message>
        <source>画像の読込に失敗しました。</source>
        <translation>Das Bild konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>画像の読込</source>
        <translation>Bild laden</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
