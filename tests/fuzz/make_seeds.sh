#!/usr/bin/env bash
# Writes the fuzz targets' seeds with this system's own writers: the paper
# fixture builder (velmora-make-paper on the bundled sample paper), the C++
# writers (velmora-make-fuzz-seeds), the Python writers of tests/peers and
# helpers, and the shared LZARI/LZHUF reference vectors. Crash inputs
# (crashes/) and hand-written seeds (the history log) are kept.
#   tests/fuzz/make_seeds.sh [BUILD]     (default build/test, built first)
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
build=${1:-$top/build/test}
fuzz=$top/tests/fuzz
testdata=${VELMORA_TESTDATA:-$top/../shared/testdata}
[ -d "$testdata" ] || testdata=/work/shared/testdata
py=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
seeds() { rm -rf "$fuzz/$1/seeds"; mkdir -p "$fuzz/$1/seeds"; echo "$fuzz/$1/seeds"; }
sep=$'\n@@part@@\n'

# C++ writers: Squale packs and LZARI files, Tirrel archives, registry text.
for t in file_list_archive lzari_coder archive reg_text; do seeds $t >/dev/null; done
TMPDIR=$tmp "$build/bin/velmora-make-fuzz-seeds" "$fuzz"

# Reference vectors (the small ones).
for n in empty one_byte_A two_bytes_AB a_x60 a_x61 pattern7_4096 gbk_text_5000; do
  cp "$testdata/lzari/$n.out" "$fuzz/lzari_coder/seeds/ref_$n.lza"
done
d=$(seeds lzhuf_codec)
for n in empty one_byte_A two_bytes_AB a_x60 a_x61 pattern7_4096 gbk_text_5000; do
  cp "$testdata/lzhuf/$n.out" "$d/ref_$n.qbfb"
done

# Paper files: the sample paper with and without a key. Input: key, SysMenu.tts, KSSJ.TTS.
d=$(seeds exam_paper)
i=0
for key in 90 0; do
  i=$((i + 1))
  "$build/bin/velmora-make-paper" "$top/samples/sample-paper.txt" "$([ $key = 0 ] && echo 1 || echo $key)" "$tmp/paper$i" >/dev/null
  k=$'\x5a'; [ $key = 0 ] && k=$'\x01'
  { printf '%s' "$k"; printf '%s' "$sep"; cat "$tmp/paper$i/SysMenu.tts"; printf '%s' "$sep"; cat "$tmp/paper$i/KSSJ.TTS"; } > "$d/sample_key$i.bin"
done
# The ID string file of the same paper, and two from the independent writer.
d=$(seeds id_string_file)
cp "$tmp/paper1/hllstbin.Dat" "$d/sample.dat"
printf 'tag one\0tag two\0' > "$tmp/fields"
printf '1\0[HL]CPU[/HL][HL]cpu[/HL]\0001001\0\xd6\xd0\xd1\xeb\xb4\xa6\xc0\xed\xc6\xf7\0002\0\0' >> "$tmp/fields"
$py tests/peers/idstring/idsf.py write "$d/plain.dat" 0 "$tmp/fields"
$py tests/peers/idstring/idsf.py write "$d/scrambled.dat" 0x55 "$tmp/fields"

# Answer sheets (plain document texts; the targets mask them).
d=$(seeds answer_area)
cat > "$tmp/sheet1.json" <<'JSON'
{"student": "0001", "encoding": "gb2312", "areas": [
 {"attrs": {"TopicIndex": "3", "TopicSubIndex": "0", "类型": "HLSelect", "分数标记": "1"},
  "rows": [{"attrs": {"分数": "4", "内容": ",0,1,"}, "analysis": {"权1": "5", "权2": "10"}},
           {"attrs": {"分数": "6", "内容": ",2,"}, "analysis": {"权1": "0", "权3": "10"}}]},
 {"attrs": {"TopicIndex": "3", "TopicSubIndex": "1", "类型": "HLFill", "阅卷标记": "0"},
  "rows": [{"attrs": {"分数": "5", "内容": "北京", "标准答案": "北京|北京市"}}]}]}
JSON
cat > "$tmp/sheet2.json" <<'JSON'
{"student": "0002", "encoding": "utf-8", "areas": [
 {"attrs": {"TopicIndex": "1", "TopicSubIndex": "0", "类型": "hlfill", "阅卷标记": "1"},
  "rows": [{"attrs": {"分数": "2.5", "内容": " a ", "标准答案": "a"}}]}]}
JSON
$py tests/peers/answersheet/hla_writer.py "$tmp/sheet1.json" "$d/select_fill.xml" 0
$py tests/peers/answersheet/hla_writer.py "$tmp/sheet2.json" "$d/utf8_manual.xml" 0
d=$(seeds markup)
cp "$fuzz/answer_area/seeds/"* "$d/"
printf '<?xml version="1.0" encoding="GBK"?>\r\n<a x="1"><b>t&amp;x<c/></b><!-- n --><b y="&#13;">\xbf\xbc</b></a>' > "$d/nested.xml"

# ENVRULE.DAT, LOGFILE.DAT and HZ.HLA from the Python writers.
d=$(seeds env_rule_file)
$py tests/peers/helpers2/envrule_writer.py "$d/two.dat" "$(printf '%s' '{"selected": 1, "records": [{"ints": {"44": 7}, "texts": {"0": "Word"}, "entries": [{"ints": {"12": 2026}, "texts": {"0": "CC01"}}]}, {"ints": {"248": 1}, "texts": {"0": "考试"}, "entries": [{"texts": {"0": "B"}}]}]}' | iconv -f utf-8 -t gbk)"
$py tests/peers/helpers2/envrule_writer.py "$d/short.dat" '{"selected": 0, "truncate": 2000, "records": [{"texts": {"0": "x"}}]}'
d=$(seeds log_file_format)
$py tests/peers/helpers2/logfile_peer.py write "$d/two.dat" \
  "$(printf '下载工具=FlashGet\r\n网址=http://haldenmail.com/a.zip\r\n存储目录=D:\\KS\r\n另存文件名=a.zip\r\n' | iconv -f utf-8 -t gbk)" "x"
$py tests/peers/helpers2/logfile_peer.py write "$d/empty.dat"
d=$(seeds typing_answer_file)
$py helpers/ravelle/hla_writer.py "$d/0001.hla" 1234 0001 "中国 人民" 10 "中国人 民" 5 1
$py helpers/ravelle/hla_writer.py "$d/key0.hla" 0 0001 "abc" 1 "ab&&剩余时间&&:c" 2 3

# PSD files from the independent writer.
d=$(seeds photoshop_psd_loader)
cat > "$tmp/psd1.json" <<'JSON'
{"width": 40, "height": 30, "resolution": 150, "layers": [
 {"name": "标题", "opacity": 128, "fill": 200, "blend": "mul ", "bounds": [2, 3, 12, 9],
  "text": {"contents": "你好 Velmora", "font": "SimHei", "size": 24.0, "color": [255, 0, 0]}},
 {"name": "组 1", "section": 1, "blend": "pass"},
 {"name": "图层 1", "opacity": 255, "blend": "over", "hidden": true, "bounds": [0, 0, 5, 5]},
 {"name": "</Layer group>", "section": 3}]}
JSON
echo '{"width": 4, "height": 3, "resolution": 72, "layers": []}' > "$tmp/psd2.json"
$py tests/peers/imageeditor/psd_writer.py "$tmp/psd1.json" "$d/layered.psd" >/dev/null
$py tests/peers/imageeditor/psd_writer.py "$tmp/psd2.json" "$d/flat.psd" >/dev/null

# Rule texts: the forms the rule lines and items take.
for t in rule_script mark_rule_line grader_rule_item; do
  d=$(seeds $t)
  iconv -f utf-8 -t gbk > "$d/lines.txt" <<'RULES'
&0 OpenFile ftplog.dat
&4 LOGIN(UserName=KS01, PassWord=123456)
&6 OPERATE(Oper=STOR, Path="HOME/成绩.txt") //note
&2.0 R::Document()->R::PageSetup(a=b) Test(PageSize=30) //TEST
&1.5 RANGE::Document->RANGE::ArtLayer(name=标题)->LayerStyle(图层样式=投影,颜色R=9,角度=1)
{#MacroItem:Font Index=3 Mark=2.5#} Font(Name=宋体, Size>=12)
BEGINCOMMENT[排版][3]
ENDCOMMENT
RULES
  iconv -f utf-8 -t gbk > "$d/items.txt" <<'RULES'
字号==12
a!=b
a<>b
宽度>=800
高度<=600
x>1.5
y<-2
a=@=1..5
a@=b
a=@b
a@>b
a@<b
名称="a \"b\" \\n"
颜色=红色
大小=12磅
左=2.5cm
RULES
done
# Media containers from the independent Python writer: an empty medium, a
# body of two pieces (1024 + 6), and two refusals (a plain WAV header, a
# header cut short).
d=$(seeds media_container)
mc=tests/peers/media/hl05_container.py
: > "$tmp/empty.wav"
$py "$mc" write "$tmp/empty.wav" "$d/empty_media.hl" 9 5 7 'C:\media\empty.wav'
$py -c 'import random,sys; random.seed(5); sys.stdout.buffer.write(bytes(random.randrange(256) for _ in range(1030)))' > "$tmp/two.mp3"
$py "$mc" write "$tmp/two.mp3" "$d/two_pieces.hl" 23 59 10 'D:\KS\lesson.mp3'
printf 'RIFF\x24\x00\x00\x00WAVEfmt ' > "$d/plain_wav.hl"
printf 'abc' > "$tmp/abc.wav"
$py "$mc" write "$tmp/abc.wav" "$tmp/abc.hl" 1 2 3 x.wav
head -c 100 "$tmp/abc.hl" > "$d/short_header.hl"

# Exam-server frames, written by the server emulator's own frame builders.
d=$(seeds link_frame)
PYTHONPATH=tests/peers/examserver $py - "$d" <<'PY'
import sys
from exam_server import comm_frame, file_header
d = sys.argv[1] + "/"
seeds = {
    "keepalive": comm_frame("1200", b"COMM OK?"),
    "address": comm_frame("1202", b" 192.168.0.10 "),
    "version": comm_frame("1502", b"kaowu,,4711"),
    "vererr": comm_frame("1502", b"VERERR"),
    "showmsg": comm_frame("1502", "SHOWMSG服务器维护".encode("gbk")),
    "missing": comm_frame("5304", b"FILE_PHOT_ERROR"),
    "letters": comm_frame("12A4", b"x"),
    "fulltext": comm_frame("1210", b"9" * 1032),
    "short_datagram": comm_frame("1202", b" 10.0.0.1")[:17],
    "file_paper": file_header("6001", 5000, b"D:\\KS\\0001\\paper.hlc"),
    "file_folder": file_header("QUIZ", 0, b"D:\\KS\\up\\"),
    "file_climb": file_header("6004", 10, b"D:\\KS\\..\\WINDOWS\\evil.dll"),
    "file_negative": file_header("SCRL", -1, b"C:\\x"),
    "file_unterminated": b"FILE6002" + b"\xff\xff\xff\x7f" + b"A" * 1028,
}
for name, data in seeds.items():
    open(d + name, "wb").write(data)
PY
echo "seeds written under $fuzz"
