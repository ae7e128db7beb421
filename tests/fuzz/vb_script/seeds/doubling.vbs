Dim s, i
s = "ab"
For i = 1 To 10
  s = s & s
Next
MyObject.PRINT Len(s)
