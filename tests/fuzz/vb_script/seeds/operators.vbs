Const k = 5
Dim x
x = 1 Xor 1 Or 1
For x = 10 To 1 Step -3 : MyObject.PRINT x : Next
MyObject.PRINT Left("abc", 2) + Right("abc", 1) + Trim("  q ") & CLng("12") / 0
