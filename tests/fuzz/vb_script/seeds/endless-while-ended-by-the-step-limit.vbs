Dim n, t
n = 0 : t = 0
Do While n < 100
  n = n + 1
  If n Mod 7 = 0 Then t = t + n
  If n > 90 Then Exit Do
Loop
While t > Sqr(16) & I\ 2
Wend
MyObject.PRINT CStr(t) & Chr(65) & Asc("B") & Sqr(16) & Int(-2.5) & Fix(-2.5)
