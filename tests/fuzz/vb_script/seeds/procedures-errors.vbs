Option Explicit
Dim x, y
Function Fact(n)
  If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)
End Function
Sub Twice(ByRef a, ByVal b)
  a = a * 2: b = b * 2
End Sub
On Error Resume Next
x = 1 / 0
MyObject.PRINT Err.Number
Err.Clear
y = 3
Twice y, (y)
MyObject.PRINT Fact(y)
Err.Raise 1000, "src", "text"
MyObject.PRINT Err.Number
On Error GoTo 0
MyObject.PRINT Round(2.5) + CInt(3.5) + (True Eqv False) + (5 Imp 3)
