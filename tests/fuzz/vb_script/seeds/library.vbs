s = "Hello World"
MyObject.PRINT InStr(s, "o") + InStrRev(s, "o") + Len(Replace(s, "l", "LL")) + Len(Space(3) & String(2, "*"))
MyObject.PRINT Len(Hex(-1) & Oct(8) & StrReverse(s) & LTrim(" a") & RTrim("a ") & UCase(s))
MyObject.PRINT Year(DateSerial(2024, 14, 0)) + DateDiff("d", #1/1/2024#, #3/1/2024#) + Weekday(#2024-01-01#)
MyObject.PRINT Len(FormatNumber(1234.5, 2) & FormatPercent(0.25) & TypeName(1.5)) + VarType(32767 + 1) + Sgn(-2)
MyObject.PRINT Int(Rnd * 1000)
