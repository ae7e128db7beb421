s = "x"
For i = 1 To 22
  s = s & s
Next
On Error Resume Next
x = NoSuch(s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "")
x = Array(s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "", s & "")
MyObject.PRINT Err.Number
