<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The dialog in Japanese: the window and the texts it has always shown, byte for byte. -->
<TS version="2.1" language="ja_JP">
<context>
    <name>CConverterDlg</name>
    <message>
        <source>DAT file</source>
        <translation>DATファイル</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>参照</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>変換</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Volume (%)</source>
        <translation>音量(%)</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>発音単位</translation>
    </message>
    <message>
        <source>1/15 s</source>
        <translation>1/15秒</translation>
    </message>
    <message>
        <source>1/20 s</source>
        <translation>1/20秒</translation>
    </message>
    <message>
        <source>1/30 s</source>
        <translation>1/30秒</translation>
    </message>
    <message>
        <source>1/60 s</source>
        <translation>1/60秒</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>発音数</translation>
    </message>
    <message>
        <source>3 ch</source>
        <translation>３ch</translation>
    </message>
    <message>
        <source>4 ch</source>
        <translation>４ch</translation>
    </message>
    <message>
        <source>5 ch</source>
        <translation>５ch</translation>
    </message>
    <message>
        <source>DAT files ( *.dat )</source>
        <translation>DAT File  （ *.dat ）</translation>
    </message>
</context>
<context>
    <name>Outcome</name>
    <message>
        <source>An MSX cannot hold this program: loaded and run, it needs %1 bytes, and an MSX2+ with a disk drive has %2 bytes free after _MUSIC (%3 bytes short). Fewer channels, the 1/15 s unit or a shorter part analysed again make it fit; the command varnolt rom makes a cartridge of it, which has no such limit.</source>
        <translation>このプログラムはMSXのメモリに入りません。読み込んで実行するには%1バイト必要ですが、ディスクドライブ付きのMSX2+で_MUSICの後に空いているのは%2バイトです（%3バイト不足）。チャンネル数を減らすか、発音単位を1/15秒にするか、短い部分だけを解析し直して下さい。コマンド varnolt rom でカートリッジにすれば、この制限はありません。</translation>
    </message>
    <message>
        <source>done</source>
        <translation>終了しました</translation>
    </message>
    <message>
        <source>give the volume in percent, from 20 to 200</source>
        <translation>音量(%)を20-200までに指定して下さい</translation>
    </message>
    <message>
        <source>give a .dat file</source>
        <translation>ＤＡＴファイルを指定して下さい</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>ファイルが見つかりません</translation>
    </message>
    <message>
        <source>cannot open the file</source>
        <translation>ファイルをオープンできません</translation>
    </message>
    <message>
        <source>not enough memory for the file</source>
        <translation>メモリを確保できませんでした</translation>
    </message>
    <message>
        <source>read error</source>
        <translation>読込エラー</translation>
    </message>
    <message>
        <source>no data</source>
        <translation>データがありません</translation>
    </message>
    <message>
        <source>too much data</source>
        <translation>データが大き過ぎます</translation>
    </message>
    <message>
        <source>the file was made for another frame duration (1/%d s)</source>
        <translation>発音単位が違います （1/%d秒）</translation>
    </message>
    <message>
        <source>cannot create the file</source>
        <translation>ファイルを作成できませんでした</translation>
    </message>
</context>
</TS>
