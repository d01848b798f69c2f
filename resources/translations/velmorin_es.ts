<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="ja">
<context>
    <name>ClockMenu</name>
    <message>
        <source>About</source>
        <translation>&amp;Acerca de</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>&amp;Configuración…</translation>
    </message>
    <message>
        <source>最前面</source>
        <translation>Siempre &amp;encima</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>&amp;Normal</translation>
    </message>
    <message>
        <source>最後面</source>
        <translation>Siempre &amp;debajo</translation>
    </message>
    <message>
        <source>移動許可</source>
        <translation>Permitir &amp;mover</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>&amp;Salir</translation>
    </message>
</context>
<context>
    <name>ColorTable</name>
    <message>
        <source>空色</source>
        <translation>Cian</translation>
    </message>
    <message>
        <source>黒色</source>
        <translation>Negro</translation>
    </message>
    <message>
        <source>青色</source>
        <translation>Azul</translation>
    </message>
    <message>
        <source>灰色（暗）</source>
        <translation>Gris oscuro</translation>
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
        <translation>Verde</translation>
    </message>
    <message>
        <source>濃緑色</source>
        <translation>Lima</translation>
    </message>
    <message>
        <source>灰色（明）</source>
        <translation>Gris claro</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>Granate</translation>
    </message>
    <message>
        <source>濃紺色</source>
        <translation>Azul marino</translation>
    </message>
    <message>
        <source>黄緑色</source>
        <translation>Oliva</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Púrpura</translation>
    </message>
    <message>
        <source>赤色</source>
        <translation>Rojo</translation>
    </message>
    <message>
        <source>銀色</source>
        <translation>Plata</translation>
    </message>
    <message>
        <source>暗青緑色</source>
        <translation>Verde azulado</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>Blanco</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Amarillo</translation>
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
        <translation>Uso: velmorin [opciones]
Un reloj analógico de escritorio cuya esfera es una imagen de su elección (BMP, PNG o SVG).
Haga clic derecho en el reloj para abrir su menú: Acerca de, configuración, posición, mover, salir.
Sobre el reloj, Ctrl + rueda del ratón cambia su tamaño (SCALE) y Mayús + rueda del ratón
cambia su opacidad (OPACITY); ambos se guardan en la configuración.

Opciones:
  -h, --help           mostrar esta ayuda y salir
  -v, --version        mostrar la versión del programa y salir
      --config ARCHIVO guardar la configuración de este reloj en ARCHIVO (varios relojes,
                       cada uno con su propia configuración)
      --autostart on|off
                       iniciar este reloj, con su archivo de configuración, al iniciar sesión
                       (una entrada en $XDG_CONFIG_HOME/autostart), o dejar de hacerlo

La configuración está en velmorin.INI junto a un programa no instalado, si se puede
escribir en esa carpeta; si no, en $XDG_CONFIG_HOME/velmorin/velmorin.INI
(~/.config/...). Un segundo inicio con el archivo de configuración de un reloj en
marcha trae ese reloj al frente en su lugar.
</translation>
    </message>
    <message>
        <source>Settings file in use: %1</source>
        <translation>Archivo de configuración en uso: %1</translation>
    </message>
</context>
<context>
    <name>ConfigExchange</name>
    <message>
        <source>画像の読込に失敗しました。
中断しますか。</source>
        <translation>No se pudo cargar la imagen.
¿Cerrar el reloj?</translation>
    </message>
</context>
<context>
    <name>EIniFileException</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>No se puede escribir en %1</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>設定</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>画像の左上隅のドットカラーで、透過とする。</source>
        <translation>Hacer &amp;transparente el color del píxel superior izquierdo</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>A&amp;plicar</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>&amp;Imagen</translation>
    </message>
    <message>
        <source>中心</source>
        <translation>&amp;Centro</translation>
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
        <translation>&amp;Horario</translation>
    </message>
    <message>
        <source>長針</source>
        <translation>&amp;Minutero</translation>
    </message>
    <message>
        <source>秒針</source>
        <translation>&amp;Segundero</translation>
    </message>
    <message>
        <source>ﾏｰｸ</source>
        <translation>Ma&amp;rcas</translation>
    </message>
    <message>
        <source>色:</source>
        <translation>Color:</translation>
    </message>
    <message>
        <source>長さ:</source>
        <translation>Longitud:</translation>
    </message>
    <message>
        <source>大きさ:</source>
        <translation>Tamaño:</translation>
    </message>
    <message>
        <source>BMP, PNG, SVG FILE</source>
        <translation>Imágenes (BMP, PNG, SVG)</translation>
    </message>
    <message>
        <source>ファイルが存在しません。</source>
        <translation>El archivo no existe.</translation>
    </message>
    <message>
        <source>画像の選択</source>
        <translation>Elegir una imagen</translation>
    </message>
    <message>
        <source>画像の読込に失敗しました。</source>
        <translation>No se pudo cargar la imagen.</translation>
    </message>
    <message>
        <source>画像の読込</source>
        <translation>Cargar imagen</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
</TS>
