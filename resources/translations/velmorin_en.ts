<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>ClockMenu</name>
    <message>
        <source>About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>&amp;Settings…</translation>
    </message>
    <message>
        <source>最前面</source>
        <translation>Always on &amp;Top</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>&amp;Normal</translation>
    </message>
    <message>
        <source>最後面</source>
        <translation>Always at the &amp;Bottom</translation>
    </message>
    <message>
        <source>移動許可</source>
        <translation>Allow &amp;Moving</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>&amp;Quit</translation>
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
        <translation>Black</translation>
    </message>
    <message>
        <source>青色</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>灰色（暗）</source>
        <translation>Dark gray</translation>
    </message>
    <message>
        <source>赤紫色</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>緑色</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>濃緑色</source>
        <translation>Lime</translation>
    </message>
    <message>
        <source>灰色（明）</source>
        <translation>Light gray</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>Maroon</translation>
    </message>
    <message>
        <source>濃紺色</source>
        <translation>Navy</translation>
    </message>
    <message>
        <source>黄緑色</source>
        <translation>Olive</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>赤色</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>銀色</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>暗青緑色</source>
        <translation>Teal</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>White</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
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
        <translation>Usage: velmorin [options]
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
</translation>
    </message>
    <message>
        <source>Settings file in use: %1</source>
        <translation>Settings file in use: %1</translation>
    </message>
</context>
<context>
    <name>ConfigExchange</name>
    <message>
        <source>画像の読込に失敗しました。
中断しますか。</source>
        <translation>The picture could not be loaded.
Quit the clock?</translation>
    </message>
</context>
<context>
    <name>EIniFileException</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>Cannot write to %1</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>画像の左上隅のドットカラーで、透過とする。</source>
        <translation>Make the color of the top-left pixel &amp;transparent</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>&amp;Image</translation>
    </message>
    <message>
        <source>中心</source>
        <translation>C&amp;enter</translation>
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
        <translation>&amp;Hour hand</translation>
    </message>
    <message>
        <source>長針</source>
        <translation>&amp;Minute hand</translation>
    </message>
    <message>
        <source>秒針</source>
        <translation>&amp;Second hand</translation>
    </message>
    <message>
        <source>ﾏｰｸ</source>
        <translation>Mar&amp;ks</translation>
    </message>
    <message>
        <source>色:</source>
        <translation>Color:</translation>
    </message>
    <message>
        <source>長さ:</source>
        <translation>Length:</translation>
    </message>
    <message>
        <source>大きさ:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>BMP, PNG, SVG FILE</source>
        <translation>Pictures (BMP, PNG, SVG)</translation>
    </message>
    <message>
        <source>ファイルが存在しません。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>画像の選択</source>
        <translation>Choose a Picture</translation>
    </message>
    <message>
        <source>画像の読込に失敗しました。</source>
        <translation>The picture could not be loaded.</translation>
    </message>
    <message>
        <source>画像の読込</source>
        <translation>Load Picture</translation>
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
