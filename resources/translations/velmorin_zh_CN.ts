<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="ja">
<context>
    <name>ClockMenu</name>
    <message>
        <source>About</source>
        <translation>关于(&amp;A)</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>设置(&amp;S)…</translation>
    </message>
    <message>
        <source>最前面</source>
        <translation>总在最上层(&amp;T)</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>正常(&amp;N)</translation>
    </message>
    <message>
        <source>最後面</source>
        <translation>总在最下层(&amp;B)</translation>
    </message>
    <message>
        <source>移動許可</source>
        <translation>允许移动(&amp;M)</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>退出(&amp;Q)</translation>
    </message>
</context>
<context>
    <name>ColorTable</name>
    <message>
        <source>空色</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>黒色</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>青色</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>灰色（暗）</source>
        <translation>深灰色</translation>
    </message>
    <message>
        <source>赤紫色</source>
        <translation>品红色</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>灰色</translation>
    </message>
    <message>
        <source>緑色</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>濃緑色</source>
        <translation>亮绿色</translation>
    </message>
    <message>
        <source>灰色（明）</source>
        <translation>浅灰色</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>栗色</translation>
    </message>
    <message>
        <source>濃紺色</source>
        <translation>藏青色</translation>
    </message>
    <message>
        <source>黄緑色</source>
        <translation>橄榄色</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>紫色</translation>
    </message>
    <message>
        <source>赤色</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>銀色</source>
        <translation>银色</translation>
    </message>
    <message>
        <source>暗青緑色</source>
        <translation>蓝绿色</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>黄色</translation>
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
        <translation>用法：velmorin [选项]
一个模拟桌面时钟，表盘是您自选的图像（BMP、PNG 或 SVG）。
右键单击时钟打开菜单：关于、设置、窗口层次、拖动、退出。
在时钟上，Ctrl + 鼠标滚轮缩放时钟（SCALE），Shift + 鼠标滚轮
改变其不透明度（OPACITY）；两者都保存在设置中。

选项：
  -h, --help           显示此帮助并退出
  -v, --version        显示程序版本并退出
      --config 文件    将此时钟的设置保存在“文件”中（多个时钟，
                       各有自己的设置）
      --autostart on|off
                       登录时启动此时钟及其设置文件
                       （$XDG_CONFIG_HOME/autostart 中的一个条目），或不再启动

未安装的程序的设置保存在程序旁边的 velmorin.INI 中（若该文件夹可写）；
否则保存在 $XDG_CONFIG_HOME/velmorin/velmorin.INI（~/.config/...）。
对正在运行的时钟的设置文件再次启动，会将该时钟提到前面。
</translation>
    </message>
    <message>
        <source>Settings file in use: %1</source>
        <translation>正在使用的设置文件：%1</translation>
    </message>
</context>
<context>
    <name>ConfigExchange</name>
    <message>
        <source>画像の読込に失敗しました。
中断しますか。</source>
        <translation>无法载入图像。
要退出时钟吗？</translation>
    </message>
</context>
<context>
    <name>EIniFileException</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>无法写入 %1</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>設定</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>画像の左上隅のドットカラーで、透過とする。</source>
        <translation>将图像左上角像素的颜色设为透明(&amp;T)</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>应用(&amp;A)</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>图像(&amp;I)</translation>
    </message>
    <message>
        <source>中心</source>
        <translation>中心(&amp;C)</translation>
    </message>
    <message>
        <source>Ｘ:</source>
        <translation>X：</translation>
    </message>
    <message>
        <source>Ｙ:</source>
        <translation>Y：</translation>
    </message>
    <message>
        <source>短針</source>
        <translation>时针(&amp;H)</translation>
    </message>
    <message>
        <source>長針</source>
        <translation>分针(&amp;M)</translation>
    </message>
    <message>
        <source>秒針</source>
        <translation>秒针(&amp;S)</translation>
    </message>
    <message>
        <source>ﾏｰｸ</source>
        <translation>刻度(&amp;K)</translation>
    </message>
    <message>
        <source>色:</source>
        <translation>颜色：</translation>
    </message>
    <message>
        <source>長さ:</source>
        <translation>长度：</translation>
    </message>
    <message>
        <source>大きさ:</source>
        <translation>大小：</translation>
    </message>
    <message>
        <source>BMP, PNG, SVG FILE</source>
        <translation>图像 (BMP, PNG, SVG)</translation>
    </message>
    <message>
        <source>ファイルが存在しません。</source>
        <translation>文件不存在。</translation>
    </message>
    <message>
        <source>画像の選択</source>
        <translation>选择图像</translation>
    </message>
    <message>
        <source>画像の読込に失敗しました。</source>
        <translation>无法载入图像。</translation>
    </message>
    <message>
        <source>画像の読込</source>
        <translation>载入图像</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
</TS>
