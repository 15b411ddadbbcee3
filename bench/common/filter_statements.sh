# The filter window's eight statements, each exactly as the window builds it (blanks included),
# with their names: sourced by the comparison scripts (bench/selection, bench/pg), which give each
# its hand-written counterpart for their engine, in the same order, in the array `theirs`.
cols="numero,nome,nome_sem_acento,sexo,logradouro,rua,numero_casa,complemento,cidade,bairro,estado,pais,cep,ddd,telefone1,telefone2,fax,celular,email,dominio,observacao,status,dtnascimento,dtcadastro,sel,matricula,dtadesao,campo1,campo2,campo3,campo4,campo5,campo6,campo7,campo8,campo9,campo10,campo11,campo12"
jg="select DISTINCTROW $cols from CLIENTES inner join CLIENTES_GRUPOS on CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente"
jo="select DISTINCTROW $cols from CLIENTES inner join OCORRENCIAS on CLIENTES.numero = OCORRENCIAS.numero_cliente"

names=(); ours=()
add_ours() { names+=("$1"); ours+=("$2"); }
add_ours "birth month 03, by name" \
    "select * from CLIENTES where  Month(dtNascimento) >= 03 And Month(dtNascimento) <= 03 order by nome"
add_ours "groups 1 or 2, marked" \
    "$jg where sel='S' and ( numero_grupo=1 or  numero_grupo=2)"
add_ours "groups 1, 2 or 3, unmarked" \
    "$jg where sel<>'S' and ( numero_grupo=1 or  numero_grupo=2 or  numero_grupo=3)"
add_ours "sem type 3" \
    "select * from CLIENTES where  numero not in (select numero_cliente from OCORRENCIAS where tipo_ocorrencia=3)"
add_ours "com type 3 in 2010-2012" \
    "$jo where  tipo_ocorrencia = 3 and  data_ocorrencia >=#01/01/2010# and data_ocorrencia <=#12/31/2012# "
add_ours "no group, unmarked" \
    "select * from CLIENTES where sel<>'S' and  numero not in (select numero_cliente from CLIENTES_GRUPOS)"
add_ours "marked filter" \
    "select * from CLIENTES where sel='S' order by nome"
add_ours "sex F, born 1970-1980, by city, name" \
    "select * from CLIENTES where sexo ='F' and  dtnascimento >=#01/01/1970# and dtnascimento <=#12/31/1980#  order by cidade ,nome"
