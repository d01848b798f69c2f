<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="ja">
<context>
    <name>ClockMenu</name>
    <message>
        <source>About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>&amp;Configurer…</translation>
    </message>
    <message>
        <source>最前面</source>
        <translation>Toujours au premier p&amp;lan</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>&amp;Normal</translation>
    </message>
    <message>
        <source>最後面</source>
        <translation>Toujours à l’&amp;arrière-plan</translation>
    </message>
    <message>
        <source>移動許可</source>
        <translation>Autoriser le &amp;déplacement</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>&amp;Quitter</translation>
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
        <translation>Noir</translation>
    </message>
    <message>
        <source>青色</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>灰色（暗）</source>
        <translation>Gris foncé</translation>
    </message>
    <message>
        <source>赤紫色</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Gris</translation>
    </message>
    <message>
        <source>緑色</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>濃緑色</source>
        <translation>Vert clair</translation>
    </message>
    <message>
        <source>灰色（明）</source>
        <translation>Gris clair</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>Bordeaux</translation>
    </message>
    <message>
        <source>濃紺色</source>
        <translation>Bleu marine</translation>
    </message>
    <message>
        <source>黄緑色</source>
        <translation>Olive</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Violet</translation>
    </message>
    <message>
        <source>赤色</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>銀色</source>
        <translation>Argent</translation>
    </message>
    <message>
        <source>暗青緑色</source>
        <translation>Bleu canard</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>Blanc</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Jaune</translation>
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
        <translation>Utilisation&#xa0;: velmorin [options]
Une horloge analogique de bureau dont le cadran est une image de votre choix (BMP, PNG ou SVG).
Un clic droit sur l’horloge ouvre son menu&#xa0;: À propos, paramètres, position dans la pile des fenêtres, déplacement, quitter.
Au-dessus de l’horloge, Ctrl + molette de la souris la zoome (SCALE) et Maj + molette
change son opacité (OPACITY)&#xa0;; les deux sont conservés dans les paramètres.

Options&#xa0;:
  -h, --help           afficher cette aide et quitter
  -v, --version        afficher la version du programme et quitter
      --config FICHIER garder les paramètres de cette horloge dans FICHIER (plusieurs
                       horloges, chacune avec ses propres paramètres)
      --autostart on|off
                       lancer cette horloge, avec son fichier de paramètres, à l’ouverture
                       de session (une entrée dans $XDG_CONFIG_HOME/autostart), ou ne plus le faire

Les paramètres sont dans velmorin.INI à côté d’un programme non installé, si ce
dossier est accessible en écriture&#xa0;; sinon dans $XDG_CONFIG_HOME/velmorin/velmorin.INI
(~/.config/...). Un second lancement sur le fichier de paramètres d’une horloge en
marche fait passer cette horloge au premier plan à la place.
</translation>
    </message>
    <message>
        <source>Settings file in use: %1</source>
        <translation>Fichier de paramètres utilisé&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>ConfigExchange</name>
    <message>
        <source>画像の読込に失敗しました。
中断しますか。</source>
        <translation>L’image n’a pas pu être chargée.
Quitter l’horloge&#xa0;?</translation>
    </message>
</context>
<context>
    <name>EIniFileException</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>Impossible d’écrire dans %1</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>設定</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>画像の左上隅のドットカラーで、透過とする。</source>
        <translation>Rendre transparente la couleur du pi&amp;xel en haut à gauche</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>&amp;Appliquer</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>&amp;Image</translation>
    </message>
    <message>
        <source>中心</source>
        <translation>&amp;Centre</translation>
    </message>
    <message>
        <source>Ｘ:</source>
        <translation>X&#xa0;:</translation>
    </message>
    <message>
        <source>Ｙ:</source>
        <translation>Y&#xa0;:</translation>
    </message>
    <message>
        <source>短針</source>
        <translation>&amp;Petite aiguille</translation>
    </message>
    <message>
        <source>長針</source>
        <translation>&amp;Grande aiguille</translation>
    </message>
    <message>
        <source>秒針</source>
        <translation>&amp;Trotteuse</translation>
    </message>
    <message>
        <source>ﾏｰｸ</source>
        <translation>&amp;Repères</translation>
    </message>
    <message>
        <source>色:</source>
        <translation>Couleur&#xa0;:</translation>
    </message>
    <message>
        <source>長さ:</source>
        <translation>Longueur&#xa0;:</translation>
    </message>
    <message>
        <source>大きさ:</source>
        <translation>Taille&#xa0;:</translation>
    </message>
    <message>
        <source>BMP, PNG, SVG FILE</source>
        <translation>Images (BMP, PNG, SVG)</translation>
    </message>
    <message>
        <source>ファイルが存在しません。</source>
        <translation>Le fichier n’existe pas.</translation>
    </message>
    <message>
        <source>画像の選択</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>画像の読込に失敗しました。</source>
        <translation>L’image n’a pas pu être chargée.</translation>
    </message>
    <message>
        <source>画像の読込</source>
        <translation>Chargement de l’image</translation>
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
