<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="ja">
<context>
    <name>ClockMenu</name>
    <message>
        <source>About</source>
        <translation>&amp;Sobre</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>&amp;Configurações…</translation>
    </message>
    <message>
        <source>最前面</source>
        <translation>Sempre &amp;acima</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>&amp;Normal</translation>
    </message>
    <message>
        <source>最後面</source>
        <translation>Sempre a&amp;baixo</translation>
    </message>
    <message>
        <source>移動許可</source>
        <translation>Permitir &amp;mover</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Sai&amp;r</translation>
    </message>
</context>
<context>
    <name>ColorTable</name>
    <message>
        <source>空色</source>
        <translation>Ciano</translation>
    </message>
    <message>
        <source>黒色</source>
        <translation>Preto</translation>
    </message>
    <message>
        <source>青色</source>
        <translation>Azul</translation>
    </message>
    <message>
        <source>灰色（暗）</source>
        <translation>Cinza-escuro</translation>
    </message>
    <message>
        <source>赤紫色</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Cinza</translation>
    </message>
    <message>
        <source>緑色</source>
        <translation>Verde</translation>
    </message>
    <message>
        <source>濃緑色</source>
        <translation>Verde-limão</translation>
    </message>
    <message>
        <source>灰色（明）</source>
        <translation>Cinza-claro</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>Bordô</translation>
    </message>
    <message>
        <source>濃紺色</source>
        <translation>Azul-marinho</translation>
    </message>
    <message>
        <source>黄緑色</source>
        <translation>Oliva</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Roxo</translation>
    </message>
    <message>
        <source>赤色</source>
        <translation>Vermelho</translation>
    </message>
    <message>
        <source>銀色</source>
        <translation>Prata</translation>
    </message>
    <message>
        <source>暗青緑色</source>
        <translation>Azul-petróleo</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>Branco</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Amarelo</translation>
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
        <translation>Uso: velmorin [opções]
Um relógio analógico de área de trabalho cujo mostrador é uma imagem de sua escolha (BMP, PNG ou SVG).
Clique com o botão direito no relógio para abrir seu menu: Sobre, configurações, posição, mover, sair.
Sobre o relógio, Ctrl + roda do mouse muda seu tamanho (SCALE) e Shift + roda do mouse
muda sua opacidade (OPACITY); ambos ficam guardados nas configurações.

Opções:
  -h, --help           mostrar esta ajuda e sair
  -v, --version        mostrar a versão do programa e sair
      --config ARQUIVO guardar as configurações deste relógio em ARQUIVO (vários relógios,
                       cada um com suas próprias configurações)
      --autostart on|off
                       iniciar este relógio, com seu arquivo de configurações, ao entrar na sessão
                       (uma entrada em $XDG_CONFIG_HOME/autostart), ou deixar de fazê-lo

As configurações ficam em velmorin.INI ao lado de um programa não instalado, quando
essa pasta permite gravação; senão em $XDG_CONFIG_HOME/velmorin/velmorin.INI
(~/.config/...). Uma segunda execução com o arquivo de configurações de um relógio
em funcionamento traz esse relógio para a frente.
</translation>
    </message>
    <message>
        <source>Settings file in use: %1</source>
        <translation>Arquivo de configurações em uso: %1</translation>
    </message>
</context>
<context>
    <name>ConfigExchange</name>
    <message>
        <source>画像の読込に失敗しました。
中断しますか。</source>
        <translation>Não foi possível carregar a imagem.
Fechar o relógio?</translation>
    </message>
</context>
<context>
    <name>EIniFileException</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>Não é possível gravar em %1</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>設定</source>
        <translation>Configurações</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>画像の左上隅のドットカラーで、透過とする。</source>
        <translation>Tornar &amp;transparente a cor do pixel superior esquerdo</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>A&amp;plicar</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>&amp;Imagem</translation>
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
        <translation>Ponteiro das &amp;horas</translation>
    </message>
    <message>
        <source>長針</source>
        <translation>Ponteiro dos &amp;minutos</translation>
    </message>
    <message>
        <source>秒針</source>
        <translation>Ponteiro dos &amp;segundos</translation>
    </message>
    <message>
        <source>ﾏｰｸ</source>
        <translation>Ma&amp;rcas</translation>
    </message>
    <message>
        <source>色:</source>
        <translation>Cor:</translation>
    </message>
    <message>
        <source>長さ:</source>
        <translation>Comprimento:</translation>
    </message>
    <message>
        <source>大きさ:</source>
        <translation>Tamanho:</translation>
    </message>
    <message>
        <source>BMP, PNG, SVG FILE</source>
        <translation>Imagens (BMP, PNG, SVG)</translation>
    </message>
    <message>
        <source>ファイルが存在しません。</source>
        <translation>O arquivo não existe.</translation>
    </message>
    <message>
        <source>画像の選択</source>
        <translation>Escolher uma imagem</translation>
    </message>
    <message>
        <source>画像の読込に失敗しました。</source>
        <translation>Não foi possível carregar a imagem.</translation>
    </message>
    <message>
        <source>画像の読込</source>
        <translation>Carregar imagem</translation>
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
