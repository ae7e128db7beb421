Dim a, b
a = 3 : b = 4
If a * a + b * b = 25 Then
  MyObject.PRINT "right"
ElseIf a > b Then
  MsgBox "no"
Else
  MyObject.PRINT Mid("hello", 2, 3) & UCase("x")
End If
