Private Sub Command1_Click()
Dim i
Do While i < 5
  i = i + 1: If i Mod 2 = 0 Then MyObject.PRINT i Else MsgBox "x"
Loop
While i > 0
i = i - 1
Wend
End Sub
